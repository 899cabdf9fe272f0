/*
 * Shows the facts of the open image in a window and, when that window asks, writes a corrected
 * checksum into the image. The window only sends the request; reading, checking and committing
 * happen here, and the window is refreshed afterwards. Both paths need an open image and do
 * nothing without one.
 */
#include "desktop/image_facts_controller.h"

#include "core/image/checksum.h"
#include "core/image/image_facts.h"
#include "desktop/desktop_session.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "widgets/editor_support.h"
#include "widgets/game_text.h"
#include "windows/image_info/frm_image_info.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace tervik {

ImageFactsController::ImageFactsController(DesktopContext& context, QAction* info, QObject* parent)
    : QObject(parent), m_context(context)
{
    connect(info, &QAction::triggered, this, &ImageFactsController::showImageInfo);
    m_context.session.offerWhileOpen({info});
    // The window was built on the open image, so it is deleted when the session announces the
    // closing.
    connect(&m_context.session, &DesktopSession::closing, this,
            [this] { delete m_infoWindow.data(); });
}

QWidget* ImageFactsController::imageInfoWindow() const
{
    return m_context.places.isShown(m_infoWindow.data()) ? m_infoWindow->widget() : nullptr;
}

void ImageFactsController::showImageInfo()
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    if (auto* open = qobject_cast<frmImageInfo*>(imageInfoWindow())) {
        open->refresh();
        m_context.places.activate(m_infoWindow);
        return;
    }
    auto* window = new frmImageInfo(*rom);
    connect(window, &frmImageInfo::fixRequested, this, &ImageFactsController::fixChecksum);
    m_infoWindow = m_context.places.host(window, frmImageInfo::kWindowSize, WindowBorder::Sizable,
                                         QPoint(80, 80));
}

// Works from a fresh read of the game image, not from what the window shows. Each check that fails
// returns before the commit, so nothing has been written by then.
void ImageFactsController::fixChecksum()
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    std::vector<Byte> game;
    if (const RomStatus read = rom->readGameImage(game); !read.ok()) {
        m_context.prompts.showError(&m_context.frame, readFailureMessage(*rom, read));
        return;
    }
    // The header that counts; an expanded image's stale copy is left alone.
    const ImageFacts facts = imageFacts(*rom, game);
    if (!facts.countingHeaderInImage()) {
        m_context.prompts.showError(
            &m_context.frame, tr("Nothing was written: %1, so there is no checksum to fix there.")
                                  .arg(QString::fromStdString(countingHeaderOddity(facts))));
        return;
    }
    const WriteSet set = checksumFix(facts);
    if (set.writes.empty()) {
        m_context.frame.statusBar()->showMessage(
            tr("The checksum is right already; nothing was written."));
        return;
    }
    // A refused commit is reported; after a good one the message here appears only if there is a
    // second header that differs from the counting one. Offsets are padded to six hex digits:
    // 65472 is shown as 0x00ffc0.
    if (const RomStatus status = rom->commit(set); !status.ok())
        reportWriteFailure(m_context.prompts, &m_context.frame, *rom, status,
                           *m_context.session.events());
    else if (facts.stale && !(*facts.stale == facts.counting))
        m_context.frame.statusBar()->showMessage(
            tr("Fixed the checksum of the header at game-image offset 0x%1, the one that counts; "
               "the copy at 0x%2 was left alone.")
                .arg(facts.counting.offset, 6, 16, QLatin1Char('0'))
                .arg(facts.stale->offset, 6, 16, QLatin1Char('0')));
    // Reached after a refused commit as well as a good one, so the window shows the image as it is
    // now either way.
    if (auto* window = qobject_cast<frmImageInfo*>(imageInfoWindow()))
        window->refresh();
}

} // namespace tervik
