/*
 * Merges another hack into the open image in two stages. The first reads the base, theirs and the
 * open image, merges them in memory and shows the result in a window, with the image still
 * unwritten. The window's apply request starts the second, which reads the image again, compares
 * it with the copy kept from the first stage and commits the difference as one write set. That
 * copy and the window belong together and are replaced together, once a merge has passed its
 * checks. Closing the image deletes the window.
 */
#include "desktop/combine_controller.h"

#include "core/merge/merge_inputs.h"
#include "core/patch/patch_plan.h"
#include "desktop/desktop_session.h"
#include "desktop/editor_windows.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "session/program_settings.h"
#include "widgets/editor_support.h"
#include "windows/combine/frm_combine.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <algorithm>

namespace tervik {

CombineController::CombineController(DesktopContext& context, QAction* combine, QObject* parent)
    : QObject(parent), m_context(context)
{
    connect(combine, &QAction::triggered, this, &CombineController::onCombine);
    m_context.session.offerWhileOpen({combine});
    // The session emits closing while the file still exists, so the window goes before it.
    // Deleting through an empty QPointer does nothing, so having no window needs no check.
    connect(&m_context.session, &DesktopSession::closing, this, [this] { delete m_window.data(); });
}

QWidget* CombineController::combineWindow() const
{
    // A window closed with its close box can outlive its place on the desktop for a moment, so a
    // non-null pointer is not enough: one no longer shown counts as none.
    return m_context.places.isShown(m_window.data()) ? m_window->widget() : nullptr;
}

void CombineController::onCombine()
{
    if (!m_context.session.isOpen())
        return;
    const QString path = m_context.prompts.chooseHackFile(&m_context.frame);
    if (!path.isEmpty())
        combineWith(path);
}

void CombineController::combineWith(const QString& theirsPath)
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    UserPrompts& prompts = m_context.prompts;
    QWidget* frame = &m_context.frame;
    // The clean image of the settings is the base, asked for once when none is set.
    QString clean = programSettings::cleanImage();
    if (clean.isEmpty()) {
        clean = prompts.chooseReferenceFile(frame);
        if (clean.isEmpty())
            return;
        programSettings::setCleanImage(clean);
    }
    // The merge reads the image as the file holds it: what is not applied yet is asked first.
    if (!m_context.editors.settleAllEdits())
        return;
    const auto odd = [&](const std::string& why) {
        return prompts.confirm(frame, QString::fromLocal8Bit(why) + tr(" Combine with it anyway?"));
    };
    std::string error;
    bool wasOdd = false;
    const std::string basePath = QFile::encodeName(clean).toStdString();
    // The first read refuses an odd image and sets wasOdd, which tells that refusal from other
    // failures. A yes to the question reads the same file again with Accept; a no leaves base
    // empty and ends the command.
    std::optional<merge::Side> base =
        merge::readImage(basePath, error, merge::OddImages::Refuse, &wasOdd);
    if (!base && wasOdd && odd(error))
        base = merge::readImage(basePath, error, merge::OddImages::Accept);
    if (!base) {
        if (!wasOdd)
            prompts.showError(frame, tr("The clean image: %1").arg(QString::fromLocal8Bit(error)));
        return;
    }
    const std::string path = QFile::encodeName(theirsPath).toStdString();
    if (rom->isFileAt(path)) {
        prompts.showError(frame, tr("%1 is the open image itself: there is nothing to combine.")
                                     .arg(QFileInfo(theirsPath).fileName()));
        return;
    }
    // Theirs may be a patch, which needs the base to become a game, so the base has to be read
    // first.
    std::optional<merge::Side> theirs =
        merge::readSide(path, *base, error, merge::OddImages::Refuse, &wasOdd);
    if (!theirs && wasOdd && odd(error))
        theirs = merge::readSide(path, *base, error, merge::OddImages::Accept);
    if (!theirs) {
        if (!wasOdd)
            prompts.showError(frame, QString::fromLocal8Bit(error) + tr(" Nothing was written."));
        return;
    }
    merge::Side ours;
    if (!patch::readGame(*rom, ours.header, ours.game, error)) {
        prompts.showError(frame, QString::fromLocal8Bit(error));
        return;
    }
    ours.layout = rom->layout();
    ours.path = rom->path();
    merge::Result result = merge::merge(*base, ours, *theirs);
    if (!result.ok()) {
        prompts.showError(frame, tr("%1 cannot be combined with the open image: %2. Nothing was "
                                    "written.")
                                     .arg(QFileInfo(theirsPath).fileName(),
                                          QString::fromStdString(result.error)));
        return;
    }
    // The step is written in place, and apply relies on this check for equal lengths: an open
    // image of 3,145,728 bytes with a merge of 4,194,304 stops here.
    if (result.size != static_cast<std::int64_t>(ours.game.size())) {
        prompts.showError(frame, tr("Combined, the image would be %1 bytes, and the open image "
                                    "is never changed in size: write the merge to a new file "
                                    "with tervik-cli merge --output. Nothing was written.")
                                     .arg(result.size));
        return;
    }
    // Nothing from theirs alone and no conflict: it adds nothing the open image lacks.
    if (result.conflicts.empty() &&
        std::none_of(result.taken.begin(), result.taken.end(),
                     [](const merge::Taken& t) { return t.from == 't'; })) {
        prompts.showInformation(frame, tr("%1 adds nothing to the open image: it holds every "
                                          "change already. Nothing was written.")
                                           .arg(QFileInfo(theirsPath).fileName()));
        return;
    }
    // Moved only after the last use of ours.game and past the early returns: a combination that
    // fails leaves the earlier window with the bytes it was made from.
    m_oursGame = std::move(ours.game);
    // An older window left open would be applied against the new m_oursGame, which its result was
    // not made from.
    delete m_window.data();
    auto* window = new frmCombine(std::move(result), QFileInfo(theirsPath).fileName());
    connect(window, &frmCombine::applyRequested, this, &CombineController::apply);
    connect(window, &frmCombine::recordRequested, &m_context.editors, &EditorWindows::openRecord);
    m_window = m_context.places.host(window, frmCombine::kWindowSize, WindowBorder::Sizable,
                                     QPoint(50, 50));
}

void CombineController::apply()
{
    auto* window = qobject_cast<frmCombine*>(combineWindow());
    RomFile* rom = m_context.session.rom();
    if (!window || !rom || window->result().openConflicts() > 0)
        return;
    // Written over what it was made from only: a write since (another window, another program)
    // would be undone by it.
    std::vector<Byte> header;
    std::vector<Byte> now;
    std::string error;
    if (!patch::readGame(*rom, header, now, error)) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(error));
        return;
    }
    if (now != m_oursGame) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("The image changed since the combination was made: "
                                       "combine again. Nothing was written."));
        return;
    }
    WriteSet set = patch::inPlaceStep(m_oursGame, merge::finished(window->result()));
    // The session's commit looks for this word: "merge" puts "Merged" in the status bar and makes
    // the editors reload the changed records, as an import does.
    set.what = "merge";
    // A failed write returns before the close below, so the window stays with the choices made in
    // it.
    if (const RomStatus status = rom->commit(set); !status.ok()) {
        reportWriteFailure(m_context.prompts, &m_context.frame, *rom, status,
                           *m_context.session.events());
        return;
    }
    m_window->close();
}

} // namespace tervik
