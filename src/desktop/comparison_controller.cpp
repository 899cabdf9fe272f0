/*
 * Asks for a reference file and shows how the open image differs from it in a single window. A
 * second comparison gives the new reference to the window already on show instead of making
 * another. The window reads from the open image, so it is deleted when the session announces that
 * the image is closing.
 */
#include "desktop/comparison_controller.h"

#include "desktop/desktop_session.h"
#include "desktop/editor_windows.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "windows/changes/frm_changes.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiSubWindow>

namespace tervik {

ComparisonController::ComparisonController(DesktopContext& context, QAction* compare,
                                           QObject* parent)
    : QObject(parent), m_context(context)
{
    connect(compare, &QAction::triggered, this, &ComparisonController::onCompare);
    compare->setEnabled(false);
    m_context.session.offerWhileOpen({compare});
    connect(&m_context.session, &DesktopSession::closing, this,
            [this] { delete m_changes.data(); });
}

QWidget* ComparisonController::changesWindow() const
{
    return m_context.places.isShown(m_changes.data()) ? m_changes->widget() : nullptr;
}

void ComparisonController::onCompare()
{
    if (!m_context.session.isOpen())
        return;
    const QString path = m_context.prompts.chooseReferenceFile(&m_context.frame);
    if (!path.isEmpty())
        compareWith(path);
}

void ComparisonController::compareWith(const QString& referencePath)
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    // A reference that is not accepted leaves the open window where it stands, without raising it.
    if (auto* open = qobject_cast<frmChanges*>(changesWindow())) {
        if (open->setReference(referencePath))
            m_context.places.raise(m_changes);
        return;
    }
    auto* window = new frmChanges(*rom, m_context.prompts);
    // The reference is set before the window is hosted, so a refused one never appears; nothing
    // else holds the window yet, so it is deleted here.
    if (!window->setReference(referencePath)) {
        delete window;
        return;
    }
    connect(window, &frmChanges::recordRequested, &m_context.editors, &EditorWindows::openRecord);
    m_changes = m_context.places.host(window, frmChanges::kWindowSize, WindowBorder::Sizable,
                                      QPoint(40, 40));
}

} // namespace tervik
