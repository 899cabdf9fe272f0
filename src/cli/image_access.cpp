/*
 * Opens image files for the commands, and tells on err whatever is odd about them. A command gets
 * the image with its history for writing, the same pair for reading only, or a snapshot to
 * compare. Each way opens the file first and the history from it, then looks for a step that was
 * cut short: the writing way refuses such an image unless it is being recovered, the reading ways
 * only mention it. A refusal comes back as an empty result with its reason already on err, so
 * callers just return their exit status. The hook that runs before a write is one slot shared by
 * the whole process.
 */
#include "cli/image_access.h"

#include "core/image/image_facts.h"

#include <ostream>
#include <sys/stat.h>

namespace tervik::cli {

namespace {

// A static inside the function is made on first use, and the reference lets the setter and
// beforeWrite work on the same object.
std::function<void()>& hookSlot()
{
    static std::function<void()> hook;
    return hook;
}

void tellToRecover(const history::Recovery& recovery, const std::string& path, std::ostream& err)
{
    err << "tervik-cli: " << recovery.summary() << " Run \"tervik-cli recover " << path
        << " --finish\" to write the new values into the rest, or \"--roll-back\" to put the old "
           "values back, first; nothing was written.\n";
}

} // namespace

void tellInterrupted(const history::Recovery& recovery, const std::string& path, std::ostream& err)
{
    err << "tervik-cli: note: " << recovery.summary() << " It is read as it stands; \"tervik-cli "
        << "recover " << path << " --finish\" or \"--roll-back\" settles it.\n";
}

std::optional<OpenImage> openImage(const std::string& path, Use use, std::ostream& err)
{
    RomFile::Opened opened = RomFile::open(path);
    if (!opened.file) {
        err << opened.error << "\n";
        return std::nullopt;
    }
    // Settled before the history is opened, so a refused file gets no further. With --force, or
    // for a command that does not write, the same words become a note and opening goes on.
    if (const std::string odd = imageOddity(*opened.file, path); !odd.empty()) {
        if (use.writes && !use.force) {
            err << "tervik-cli: " << odd << " Writing would overwrite its bytes at fixed "
                << "positions; --force writes anyway. Nothing was written.\n";
            return std::nullopt;
        }
        err << "tervik-cli: note: " << odd << "\n";
    }
    OpenImage image;
    image.rom = std::move(opened.file);
    std::vector<std::string> notices;
    image.history = history::ImageHistory::open(*image.rom, notices);
    // The journal is handed over as a plain pointer. It stays good when the OpenImage is returned,
    // because moving a unique_ptr leaves the object it owns where it is.
    image.rom->setJournal(image.history.get());
    for (const std::string& notice : notices)
        err << "tervik-cli: " << notice << "\n";
    // Neither --force nor --no-history gets past this; only recovering does. It comes before the
    // test for a history that is off, so a pending step is what the user hears about first.
    if (const history::Recovery* recovery = image.history->pendingRecovery();
        recovery && !use.recovering) {
        tellToRecover(*recovery, path, err);
        return std::nullopt;
    }
    // Reached with the history off, there are three ways out: a writing command without
    // --no-history is refused, one with it goes on and is told that it cannot be undone, and a
    // command that does not write just gets the note. While the history is on, --no-history is not
    // looked at here.
    if (!image.history->isOn()) {
        if (use.writes && !use.noHistory) {
            err << "tervik-cli: " << image.history->offReason()
                << "; --no-history writes without it. Nothing was written.\n";
            return std::nullopt;
        }
        image.history->setWritesWithoutHistory(use.noHistory);
        err << "tervik-cli: history off: " << image.history->offReason()
            << (use.writes ? "; writing without it, so this cannot be undone" : "") << ".\n";
    }
    return image;
}

// Unlike openImage it refuses only when the file cannot be opened. No journal is set on the image,
// as nothing is to be written through it.
std::optional<OpenImage> openToRead(const std::string& path, std::ostream& err)
{
    RomFile::Opened opened = RomFile::open(path, RomFile::Access::ReadOnly);
    if (!opened.file) {
        err << opened.error << "\n";
        return std::nullopt;
    }
    if (const std::string odd = imageOddity(*opened.file, path); !odd.empty())
        err << "tervik-cli: note: " << odd << "\n";
    OpenImage image;
    image.rom = std::move(opened.file);
    std::vector<std::string> notices;
    image.history =
        history::ImageHistory::open(*image.rom, notices, history::ImageHistory::Mode::ReadOnly);
    for (const std::string& notice : notices)
        err << "tervik-cli: " << notice << "\n";
    if (const history::Recovery* recovery = image.history->pendingRecovery())
        tellInterrupted(*recovery, path, err);
    return image;
}

std::unique_ptr<compare::ImageSnapshot> loadImage(const std::string& path, std::ostream& err)
{
    RomFile::Opened opened = RomFile::open(path, RomFile::Access::ReadOnly);
    if (!opened.file) {
        err << opened.error << "\n";
        return nullptr;
    }
    std::vector<std::string> notices;
    // Opened only to find out whether a step was cut short; the snapshot below is read from the
    // file, not from the history.
    const auto steps =
        history::ImageHistory::open(*opened.file, notices, history::ImageHistory::Mode::ReadOnly);
    // Reading harms nothing: a step cut short is said, and the image read as it stands.
    if (const history::Recovery* recovery = steps->pendingRecovery())
        tellInterrupted(*recovery, path, err);
    compare::ImageSnapshot::Loaded loaded = compare::ImageSnapshot::read(*opened.file);
    if (!loaded.snapshot) {
        err << loaded.error << "\n";
        return nullptr;
    }
    // One note at most: a file with no recognised layout is told as that, and its size is then not
    // mentioned.
    if (loaded.snapshot->layout() == ImageLayout::Unrecognised) {
        // The editor asks before it opens such a file; reading it harms nothing, so it is
        // compared as the editor would read it.
        err << "tervik-cli: " << path << " does not look like an EarthBound image; it is read "
            << (opened.file->fileOffset(RomPosition(513)) == 0 ? "as if it had no copier header"
                                                               : "as if it had the copier header")
            << ".\n";
    } else if (!opened.file->isSizeRecognised()) {
        err << "tervik-cli: " << path << " is " << opened.file->size()
            << " bytes, which is no size of an EarthBound image (3, 4 or 6 MiB); it is read as it "
               "stands.\n";
    }
    // The move has to be written out, because a member of a local is not moved by itself on return
    // and a unique_ptr cannot be copied.
    return std::move(loaded.snapshot);
}

void beforeWrite()
{
    // Calling an empty std::function throws, so the slot is tested first; with no hook set this
    // does nothing.
    if (hookSlot())
        hookSlot()();
}

void setBeforeWriteHook(std::function<void()> hook)
{
    hookSlot() = std::move(hook);
}

// stat follows links, and device and inode together name one file, so a link and its target
// compare equal. If either path cannot be looked up the answer is false, also when both are the
// same missing path.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first
    {};
    struct stat second
    {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace tervik::cli
