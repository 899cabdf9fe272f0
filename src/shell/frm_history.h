#pragma once

#include <QWidget>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace tervik {

class RomFile;
namespace history {
class ImageHistory;
}

// The History window: every step of the image's history, newest first, each with what it
// changed field by field; "Revert to Before This" undoes a step and every later one.
class frmHistory : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{760, 420};
    enum Role
    {
        IdRole = Qt::UserRole,
    };

    frmHistory(RomFile& rom, history::ImageHistory& history, QWidget* parent = nullptr);

    // Lists the steps afresh.
    void refresh();

signals:
    // "Revert to Before This" on the step with this id.
    void revertRequested(quint64 id);

private:
    RomFile& m_rom;
    history::ImageHistory& m_history;
    QTreeWidget* m_lstHistory = nullptr;
    QPushButton* m_cmdRevert = nullptr;
};

} // namespace tervik
