#pragma once

#include "core/image/rom_file.h"
#include "desktop/desktop_context.h"

#include <QObject>
#include <QPointer>

class QAction;
class QLabel;
class QMdiSubWindow;
class QWidget;

namespace tervik {

// The history's commands: Edit > Undo Apply, Redo Apply and History..., the History window and
// its Revert to Before This, and the status bar's "History on" or "History off: why".
class HistoryController : public QObject
{
    Q_OBJECT

public:
    HistoryController(DesktopContext& context, QAction* undo, QAction* redo, QAction* history,
                      QLabel* state, QObject* parent = nullptr);

    void undo();
    void redo();
    void revertTo(quint64 id);
    void showHistory();
    [[nodiscard]] QWidget* historyWindow() const;

private:
    // After an undo, a redo or a revert: the step told, or why it was refused.
    void stepTaken(const RomStatus& status, const QString& refused, const char* done);
    // The menu's captions name what they would do; greyed out when there is nothing to do.
    void updateEditMenu();

    DesktopContext& m_context;
    QAction* m_undoAction;
    QAction* m_redoAction;
    QAction* m_historyAction;
    QLabel* m_historyState;
    QPointer<QMdiSubWindow> m_historyWindow;
};

} // namespace tervik
