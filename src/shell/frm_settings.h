#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tervik {

// Settings: the command line that starts an emulator, with %f for the image.
class frmSettings : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{520, 150};
    explicit frmSettings(QWidget* parent = nullptr);

    // The emulator's command line as set, or the first of mednafen, snes9x-gtk and bsnes found
    // on the PATH ("mednafen %f"); empty when none.
    [[nodiscard]] static QString emulatorCommand();

private:
    QLineEdit* m_txtEmulator;
    QPushButton* m_cmdSave;
};

} // namespace tervik
