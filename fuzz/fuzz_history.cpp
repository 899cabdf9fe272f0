// The history file: any bytes beside the sample image. Opened for looking, it writes nothing and
// gives the same steps twice; opened for writing, a step cut short is finished or rolled back,
// and an undo that is done can be redone to the very bytes it took back.
#include "core/history/image_history.h"
#include "core/image/rom_file.h"
#include "fuzz_support.h"

#include <filesystem>

namespace {

using namespace tervik;

// Equality goes through both vectors, so two readings match only when the steps agree in number,
// order, id and text.
struct Steps
{
    std::vector<std::uint64_t> ids;
    std::vector<std::string> what;
    bool operator==(const Steps&) const = default;
};

Steps stepsOf(const history::ImageHistory& h)
{
    Steps steps;
    for (const history::Entry& e : h.readAll()) {
        steps.ids.push_back(e.id);
        steps.what.push_back(e.what);
    }
    return steps;
}

// Reads what the image holds now at each span's position, as many bytes as the span's after has,
// and joins them in span order. The entry gives only places and lengths, so one entry read before
// the undo and again after the redo yields two results that can be compared.
std::vector<Byte> bytesOf(const RomFile& rom, const history::Entry& entry)
{
    std::vector<Byte> bytes;
    for (const history::Span& s : entry.spans) {
        std::vector<Byte> now(s.after.size());
        (void)rom.read(s.position, now);
        bytes.insert(bytes.end(), now.begin(), now.end());
    }
    return bytes;
}

void run(std::span<const std::uint8_t> input)
{
    history::setFlushing(false);
    static const std::string image = fuzz::writeScratch("history.smc", fuzz::sampleImage());
    // Kept from run to run: a run that may alter the image sets it, and the next run then writes
    // the sample again before it starts. A run that only looks spares that rewrite.
    static bool imageChanged = false;
    if (imageChanged) {
        (void)fuzz::writeScratch("history.smc", fuzz::sampleImage());
        imageChanged = false;
    }
    const std::string historyPath = history::ImageHistory::historyPath(image);
    std::filesystem::remove(historyPath + ".set-aside");
    (void)fuzz::writeScratch(std::filesystem::path(historyPath).filename().string(), input);

    RomFile::Opened opened = RomFile::open(image);
    TERVIK_FUZZ_CHECK(opened.file != nullptr, opened.error);
    RomFile& rom = *opened.file;
    {
        std::vector<std::string> notices;
        const auto first =
            history::ImageHistory::open(rom, notices, history::ImageHistory::Mode::ReadOnly);
        const auto second =
            history::ImageHistory::open(rom, notices, history::ImageHistory::Mode::ReadOnly);
        TERVIK_FUZZ_CHECK(first && second);
        TERVIK_FUZZ_CHECK(stepsOf(*first) == stepsOf(*second));
        const std::vector<Byte> file = fuzz::readFile(historyPath);
        // With both ends given, std::equal compares lengths too, so bytes added or cut off count
        // as a write.
        TERVIK_FUZZ_CHECK(std::equal(file.begin(), file.end(), input.begin(), input.end()),
                          "a history opened for looking was written");
        history::StepReader reader(*first);
        history::Entry entry;
        // The cap ends the walk even when the input keeps the reader supplied with steps.
        for (int k = 0; k < 1000 && reader.next(entry); ++k) {
        }
    }
    std::vector<std::string> notices;
    const auto history = history::ImageHistory::open(rom, notices);
    TERVIK_FUZZ_CHECK(history != nullptr);
    if (history->pendingRecovery()) {
        imageChanged = true;
        // An odd first byte chooses finish; an even one, or an empty input, chooses rollBack.
        // Either status is accepted.
        const RomStatus done =
            !input.empty() && (input[0] & 1) ? history->finish(rom) : history->rollBack(rom);
        (void)done;
        return;
    }
    const history::Entry* undoable = history->undoable();
    if (!undoable)
        return;
    // A copy, because undo and redo work on the history this pointer leads into.
    const history::Entry step = *undoable;
    const std::vector<Byte> before = bytesOf(rom, step);
    // Set before the undo, so that one that fails partway also gets the image rewritten for the
    // next run.
    imageChanged = true;
    if (!history->undo(rom).ok())
        return;
    const RomStatus redone = history->redo(rom);
    TERVIK_FUZZ_CHECK(redone.ok(), redone.reason());
    TERVIK_FUZZ_CHECK(bytesOf(rom, step) == before,
                      "a redo gave back other bytes than the undo took");
}

} // namespace

TERVIK_FUZZ_TARGET(run)
