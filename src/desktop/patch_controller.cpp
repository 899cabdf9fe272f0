// File > Create Patch... and Apply Patch...
#include "desktop/patch_controller.h"

#include "core/compare/image_diff.h"
#include "core/files/input_file.h"
#include "core/files/output_file.h"
#include "core/patch/patch_formats.h"
#include "core/patch/patch_plan.h"
#include "desktop/desktop_session.h"
#include "desktop/editor_windows.h"
#include "prompts/user_prompts.h"
#include "session/program_settings.h"
#include "widgets/editor_support.h"
#include "widgets/game_text.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

namespace tervik {

// Both actions are handed to the session to be offered while an image is open; the methods still
// test for one themselves.
PatchController::PatchController(DesktopContext& context, QAction* create, QAction* apply,
                                 QObject* parent)
    : QObject(parent), m_context(context)
{
    connect(create, &QAction::triggered, this, &PatchController::createPatch);
    connect(apply, &QAction::triggered, this, &PatchController::applyPatch);
    m_context.session.offerWhileOpen({create, apply});
}

// Compares two files on disk, the clean image and the open image's own file, and writes the
// difference as a patch. The open image is only read. Each cancel or failure returns before the
// patch file is written.
void PatchController::createPatch()
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    // The clean image of the settings, asked for once when none is set.
    QString clean = programSettings::cleanImage();
    if (clean.isEmpty()) {
        clean = m_context.prompts.chooseReferenceFile(&m_context.frame);
        if (clean.isEmpty())
            return;
        // Stored at once, so the choice is kept even if a later question is cancelled.
        programSettings::setCleanImage(clean);
    }
    // The patch is made from the file on disk, where unapplied edits are not yet present, so they
    // have to be settled before it is read.
    if (!m_context.editors.settleAllEdits())
        return;
    const QString path = m_context.prompts.choosePatchToCreate(&m_context.frame);
    if (path.isEmpty())
        return;
    const std::string cleanPath = QFile::encodeName(clean).toStdString();
    // Asked of the image rather than by comparing the two names, and before either file is read in
    // full.
    if (rom->isFileAt(cleanPath)) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("The clean image is the open image itself: a patch from a "
                                       "file to itself says nothing."));
        return;
    }
    std::string error;
    auto cleanFile = patch::readGameFile(cleanPath, error);
    // The second file is read only if the first one was, so the error shown belongs to the read
    // that failed.
    auto imageFile = cleanFile ? patch::readGameFile(rom->path(), error) : std::nullopt;
    if (!cleanFile || !imageFile) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(error));
        return;
    }
    const std::vector<Byte>& cleanGame = cleanFile->game;
    const std::vector<Byte>& game = imageFile->game;
    const std::uint32_t cleanCrc = patch::crc32Of(cleanGame);
    // The question is put only when the checksum differs from the retail one; the retail image
    // passes without it. Saying no returns before anything is written.
    if (cleanCrc != patch::kRetailCrc &&
        !m_context.prompts.confirm(
            &m_context.frame, tr("The clean image %1 is not the retail image (its CRC-32 is "
                                 "%2): the patch will apply to a copy of that image only. "
                                 "Write it anyway?")
                                  .arg(clean, QString::fromStdString(patch::crcText(cleanCrc)))))
        return;
    // The name's ending alone picks the format, whatever its case: "hack.IPS" gives an IPS patch,
    // while "hack.bps" and plain "hack" give BPS.
    const bool ips = path.endsWith(QLatin1String(".ips"), Qt::CaseInsensitive);
    const std::vector<Byte> bytes = ips ? patch::createIps(cleanGame, game, error)
                                        : patch::createBps(cleanGame, game, std::string());
    // Only createIps is given the error to fill, so a failure to express the difference as IPS is
    // caught here, before the output file is touched.
    if (!error.empty()) {
        m_context.prompts.showError(&m_context.frame,
                                    QString::fromStdString(error) + QLatin1Char('.'));
        return;
    }
    // The save dialog asked before replacing a file; the images read are never written over.
    if (const std::string why =
            files::writeNewFile(QFile::encodeName(path).toStdString(), bytes,
                                files::OutputRules{true, {cleanPath, rom->path()}});
        !why.empty()) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("Could not write %1: %2. Nothing was written.")
                                        .arg(path, QString::fromLocal8Bit(why)));
        return;
    }
    // The base checksum is that of the clean game data and the result that of the open image's, so
    // the reader can tell which file the patch fits and what it yields.
    m_context.frame.statusBar()->showMessage(
        tr("Wrote %1: %2, %3 bytes; base CRC-32 %4, result CRC-32 %5")
            .arg(QFileInfo(path).fileName(), ips ? QStringLiteral("IPS") : QStringLiteral("BPS"))
            .arg(bytes.size())
            .arg(QString::fromStdString(patch::crcWords(cleanCrc)),
                 QString::fromStdString(patch::crcText(patch::crc32Of(game)))));
}

// Works out the whole result in memory first, then checks it, shows it and commits it as one step.
// The commit at the end is the only write, so each earlier return leaves the image as it was.
void PatchController::applyPatch()
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    const QString path = m_context.prompts.choosePatchToApply(&m_context.frame);
    if (path.isEmpty())
        return;
    files::Input contents = files::readInputFile(QFile::encodeName(path).toStdString());
    if (!contents.ok) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(contents.error));
        return;
    }
    // The bytes are moved into the reader, so contents.bytes is not to be used after this.
    patch::Read read = patch::readPatch(std::move(contents.bytes));
    const QString name = QFileInfo(path).fileName();
    if (!read.patch) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("%1 cannot be applied: %2. Nothing was written.")
                                        .arg(name, QString::fromStdString(read.error)));
        return;
    }
    std::string error;
    // Read from the file and split into copier header and game data, which the patch code takes
    // separately. The names below refer into imageFile, so it has to outlive them.
    const auto imageFile = patch::readGameFile(rom->path(), error);
    if (!imageFile) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(error));
        return;
    }
    const std::vector<Byte>& header = imageFile->header;
    const std::vector<Byte>& game = imageFile->game;
    // An IPS carries no check: one made against a headered file (whatever the open image
    // holds) has its offsets moved back by 512 when the user says it was.
    const bool headeredIps =
        read.patch->format == patch::Format::Ips &&
        m_context.prompts.confirm(&m_context.frame,
                                  tr("%1 is an IPS patch, which carries no check of its base. Was "
                                     "it made against a file with the 512-byte copier header? "
                                     "Patches of this game usually are not (No).")
                                      .arg(name));
    // With headeredIps true, a record at offset 0x10200 lands at 0x10000 of the game data, because
    // 512 is 0x200. The question before this is put for IPS alone; with another format the flag is
    // false without asking.
    const patch::Outcome outcome = patch::applyToImage(*read.patch, header, game, headeredIps);
    if (!outcome.error.empty()) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("%1 does not fit this image: %2. Nothing was written.")
                                        .arg(name, QString::fromStdString(outcome.error)));
        return;
    }
    // Tested before the length check and the preview, so a patch applied a second time ends with a
    // plain notice and no empty step.
    if (outcome.alreadyApplied) {
        m_context.prompts.showInformation(&m_context.frame,
                                          tr("%1 is applied already: the image holds its result. "
                                             "Nothing was written.")
                                              .arg(name));
        return;
    }
    // The commit below replaces bytes in place, so the result must have the same game length and
    // an identical header. A single byte more or less is refused here.
    if (outcome.game.size() != game.size() || outcome.header != header) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("%1 makes an image of another length, and the open image "
                                       "is never changed in length: apply it to a new file with "
                                       "tervik-cli patch apply --output. Nothing was written.")
                                        .arg(name));
        return;
    }
    // Serves the preview only. If the snapshot cannot be read, lines stays empty and the user is
    // still asked, with the summary alone.
    const auto before = compare::ImageSnapshot::read(*rom);
    QStringList lines;
    if (before.snapshot) {
        // Sets the image as it is beside the image as it would be, both read with the same layout,
        // to get the labels of what differs.
        const compare::Comparison comparison = compare::compareImages(
            *before.snapshot,
            compare::ImageSnapshot::fromGame(outcome.game, rom->layout(), rom->path()));
        for (const std::string& line : compare::comparisonLabelLines(comparison))
            lines.append(QString::fromStdString(line));
    }
    // The summary gains one line for each line of patch metadata, then the outcome's note if there
    // is one.
    QString summary = tr("Applying %1 changes:").arg(name);
    for (const std::string& line : patch::metadataLines(*read.patch))
        summary += QLatin1Char('\n') + QString::fromStdString(line);
    if (!outcome.note.empty())
        summary += QLatin1Char('\n') + QString::fromStdString(outcome.note);
    if (!m_context.prompts.confirmChanges(&m_context.frame, summary, lines))
        return;
    // The step is built from the game data before and after, which the length check above has
    // shown to be equally long. A refusal goes to reportWriteFailure with the session's events.
    if (const RomStatus status = rom->commit(patch::inPlaceStep(game, outcome.game)); !status.ok())
        reportWriteFailure(m_context.prompts, &m_context.frame, *rom, status,
                           *m_context.session.events());
}

} // namespace tervik
