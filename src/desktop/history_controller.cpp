/*
 * Carries out undo, redo and revert on the session's image history and shows the result in the
 * menu, the status bar and the history window. The three commands hand their RomStatus to
 * stepTaken, which tells success or refusal in one place. Image and history are fetched from the
 * session on each call and not kept here. Session signals refresh the captions, pass new steps to
 * the window and delete it when the history closes.
 */
#include "desktop/history_controller.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "desktop/desktop_session.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "widgets/editor_support.h"
#include "windows/history/frm_history.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace tervik {

HistoryController::HistoryController(DesktopContext& context, QAction* undo, QAction* redo,
                                     QAction* history, QLabel* state, QObject* parent)
    : QObject(parent), m_context(context), m_undoAction(undo), m_redoAction(redo),
      m_historyAction(history), m_historyState(state)
{
    connect(m_undoAction, &QAction::triggered, this, &HistoryController::undo);
    connect(m_redoAction, &QAction::triggered, this, &HistoryController::redo);
    connect(m_historyAction, &QAction::triggered, this, &HistoryController::showHistory);
    DesktopSession& session = m_context.session;
    connect(&session, &DesktopSession::stateChanged, this, &HistoryController::updateEditMenu);
    connect(&session, &DesktopSession::stepWritten, this, [this] {
        if (auto* window = qobject_cast<frmHistory*>(historyWindow()))
            window->stepsWritten();
    });
    // The window was built on the session's image and history, so it must go when the history
    // does. Deleting it also nulls the QPointer, and with no window made the delete does nothing.
    connect(&session, &DesktopSession::historyClosing, this,
            [this] { delete m_historyWindow.data(); });
    // No signal has come yet, so the starting look is set by hand: with neither image nor history
    // the captions are plain, the three actions greyed out and the label empty.
    updateEditMenu();
}

void HistoryController::updateEditMenu()
{
    const RomFile* rom = m_context.session.rom();
    history::ImageHistory* steps = m_context.session.history();
    // "Undo Apply: Enemies 1 Insane Cultist", or the plain caption when there is nothing to do.
    const auto caption = [rom](const QString& verb, const history::Entry* step) {
        if (!step)
            return tr("%1 Apply").arg(verb);
        const history::StepWords words = history::describeStep(*step, *rom, tables::NameLists());
        // One arg call fills all three places in a single pass, so a percent sign and digit inside
        // a name is not taken for a place.
        return tr("%1 %2: %3")
            .arg(verb, QString::fromStdString(words.what), QString::fromStdString(words.subject()));
    };
    // The caption lambda dereferences rom whenever it is given a step, so a step is taken up only
    // while there is an image too.
    const history::Entry* undoable = steps && rom ? steps->undoable() : nullptr;
    const history::Entry* redoable = steps && rom ? steps->redoable() : nullptr;
    m_undoAction->setEnabled(undoable != nullptr);
    m_redoAction->setEnabled(redoable != nullptr);
    m_undoAction->setText(caption(tr("Undo"), undoable));
    m_redoAction->setText(caption(tr("Redo"), redoable));
    // Depends on the history object alone, so the window can be opened while the history is off.
    m_historyAction->setEnabled(steps != nullptr);
    if (!rom)
        m_historyState->clear();
    else if (steps && !steps->isOn())
        m_historyState->setText(
            tr("History off: %1").arg(QString::fromLocal8Bit(steps->offReason())));
    else
        m_historyState->setText(tr("History on"));
}

// The guard makes a request with nothing to undo end silently instead of as a refusal. The %1 in
// the message is left for stepTaken to fill with the reason.
void HistoryController::undo()
{
    DesktopSession& session = m_context.session;
    if (!session.history() || !session.history()->undoable())
        return;
    stepTaken(session.history()->undo(*session.rom()), tr("Undo refused: %1."), "Undone");
}

void HistoryController::redo()
{
    DesktopSession& session = m_context.session;
    if (!session.history() || !session.history()->redoable())
        return;
    stepTaken(session.history()->redo(*session.rom()), tr("Redo refused: %1."), "Redone");
}

// Plans the revert, asks the user with that plan, then has the history do the work from the id. A
// plan that fails skips the question: the last call is still made, and its status takes the reason
// to stepTaken.
void HistoryController::revertTo(quint64 id)
{
    DesktopSession& session = m_context.session;
    history::ImageHistory* steps = session.history();
    if (!steps)
        return;
    RomFile& rom = *session.rom();
    // Asked first, naming what it would write: the records whose bytes change.
    const history::ImageHistory::RevertPlan plan = steps->planRevert(rom, id);
    if (plan.status.ok()) {
        // A good plan without spans changes no byte, so it ends here before any question or write.
        if (plan.step.spans.empty()) {
            m_context.frame.statusBar()->showMessage(
                tr("Nothing to revert: the image holds what it held before that step."));
            return;
        }
        const history::StepWords words =
            history::describeStep(plan.step, rom, history::currentNames(rom));
        if (!m_context.prompts.confirm(
                &m_context.frame,
                tr("Revert to before step %1? It writes %2, as one step that Undo takes "
                   "back:\n\n%3")
                    .arg(id)
                    .arg(QString::fromStdString(words.subject()),
                         QString::fromStdString(words.summary(20)))))
            return;
    }
    stepTaken(steps->revertTo(rom, id), tr("Revert refused: %1."), "Reverted");
}

void HistoryController::stepTaken(const RomStatus& status, const QString& refused, const char* done)
{
    DesktopSession& session = m_context.session;
    if (status.ok()) {
        session.afterStep(done, true);
        return;
    }
    // A file replaced under the program is offered to open; any other refusal is said.
    if (status.isReplaced())
        reportWriteFailure(m_context.prompts, &m_context.frame, *session.rom(), status,
                           *session.events());
    else
        m_context.prompts.showError(&m_context.frame,
                                    refused.arg(QString::fromLocal8Bit(status.reason())));
}

QWidget* HistoryController::historyWindow() const
{
    return m_context.places.isShown(m_historyWindow.data()) ? m_historyWindow->widget() : nullptr;
}

// Keeps to one window: one already shown is refreshed and raised, otherwise a new one is made. Its
// revertRequested signal comes back to revertTo with the step's id.
void HistoryController::showHistory()
{
    DesktopSession& session = m_context.session;
    if (!session.rom() || !session.history())
        return;
    if (auto* open = qobject_cast<frmHistory*>(historyWindow())) {
        open->refresh();
        m_context.places.raise(m_historyWindow);
        return;
    }
    auto* window = new frmHistory(*session.rom(), *session.history());
    connect(window, &frmHistory::revertRequested, this, &HistoryController::revertTo);
    m_historyWindow = m_context.places.host(window, frmHistory::kWindowSize, WindowBorder::Sizable,
                                            QPoint(60, 60));
}

} // namespace tervik
