#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tervik {

// Settings: the command line that starts an emulator, with %f for the image, and the user's
// clean copy of the game, which patches are made against.
class frmSettings : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{560, 200};
    explicit frmSettings(QWidget* parent = nullptr);

private:
    QLineEdit* m_txtEmulator;
    QLineEdit* m_txtCleanImage;
    QPushButton* m_cmdSave;
};

} // namespace tervik
