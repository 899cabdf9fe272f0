/*
 * Saves the picture shown by the active desktop window to a file the user picks. The constructor
 * ties the save action to window activation and to the session closing. A trigger runs
 * savePicture, which looks up the window and the open image afresh, asks for a path, has the
 * window encode its picture and passes the bytes to the file writer.
 */
#include "desktop/picture_controller.h"

#include "core/files/output_file.h"
#include "desktop/desktop_session.h"
#include "prompts/user_prompts.h"
#include "widgets/window_roles.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace tervik {

namespace {
// Null for no window, for one without a widget and for a widget that is no PictureWindow, so
// callers test one pointer.
PictureWindow* pictureOf(QMdiSubWindow* sub)
{
    return sub ? dynamic_cast<PictureWindow*>(sub->widget()) : nullptr;
}
} // namespace

PictureController::PictureController(DesktopContext& context, QMdiArea& area, QAction* save,
                                     QObject* parent)
    : QObject(parent), m_context(context), m_area(area)
{
    save->setEnabled(false);
    connect(save, &QAction::triggered, this, &PictureController::savePicture);
    // Only while a window with a picture is the window on show.
    connect(&m_area, &QMdiArea::subWindowActivated, this,
            [save](QMdiSubWindow* sub) { save->setEnabled(pictureOf(sub) != nullptr); });
    // Closing the image turns the action off even while the picture window is still the active
    // one.
    connect(&m_context.session, &DesktopSession::closing, this,
            [save] { save->setEnabled(false); });
}

void PictureController::savePicture()
{
    PictureWindow* window = pictureOf(m_area.activeSubWindow());
    const RomFile* rom = m_context.session.rom();
    if (!window || !rom)
        return;
    const QString path = m_context.prompts.choosePictureFile(&m_context.frame);
    if (path.isEmpty())
        return;
    std::string why;
    // An encoding failure fills why and skips the write; a failed write fills the same string, so
    // one message serves both.
    const std::vector<Byte> png = window->pictureFile(why);
    // The save dialog asked before replacing a file; the image is never written over.
    if (why.empty())
        why = files::writeNewFile(QFile::encodeName(path).toStdString(), png,
                                  files::OutputRules{true, {rom->path()}});
    if (!why.empty()) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("Could not write %1: %2. Nothing was written.")
                                        .arg(path, QString::fromLocal8Bit(why)));
        return;
    }
    m_context.frame.statusBar()->showMessage(
        tr("Wrote %1: %2").arg(QFileInfo(path).fileName(), window->pictureWords()));
}

} // namespace tervik
