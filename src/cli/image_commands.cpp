// tervik-cli info and fix-checksum: the facts of an image, and its checksum put right.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/image/image_facts.h"

#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <ostream>

namespace tervik::cli {

namespace {

// The star takes the least number of digits from the argument, padded with zeros: hex(0xABCD, 6)
// gives 0x00ABCD. A larger value is not cut. The longest result is 0x, 16 digits and the closing
// zero, 19 characters, which fits the buffer.
std::string hex(std::int64_t value, int digits)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits,
                  static_cast<unsigned long long>(value));
    return buffer;
}

// Bare digits without 0x, padded to four: 0x1F becomes 001F. Sixteen bits never need more than
// four, so the buffer holds them with the closing zero.
std::string hex4(std::uint16_t value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

std::string layoutWords(const ImageFacts& f)
{
    switch (f.layout) {
    case ImageLayout::CopierHeader:
        return "yes, 512 bytes";
    case ImageLayout::NoCopierHeader:
        return "no";
    case ImageLayout::Unrecognised:
        // Leaves the switch for the last return, which also answers for a value that is none of
        // the named ones.
        break;
    }
    return "no internal title found";
}

// Used for the header that counts and for the other one, so both have the same keys in the JSON.
// The checksum and its complement are text in hex; the map mode and the size byte stay plain
// numbers.
nlohmann::ordered_json headerJson(const InternalHeader& h)
{
    return {{"offset", h.offset},
            {"title", h.title},
            {"map_mode", h.mapMode},
            {"rom_size", h.romSize},
            {"checksum", hex4(h.stored.sum)},
            {"complement", hex4(h.stored.complement)}};
}

} // namespace

// Shows the facts as text or as one JSON document. Notes go to err, so out holds nothing but the
// document under --json. A wrong checksum is a fact like the others and still exits with 0.
int info(const std::string& imagePath, bool json, std::ostream& out, std::ostream& err)
{
    // Read only: what is odd about the file and a step cut short are said on err.
    auto image = openToRead(imagePath, err);
    if (!image)
        return kExitRefused;
    const std::unique_ptr<RomFile>& file = image->rom;
    std::vector<Byte> game;
    // The game's bytes are read once, and the facts below are worked out from this copy. When the
    // read fails nothing has gone to out yet, so no half report is printed.
    if (const RomStatus read = file->readGameImage(game); !read.ok()) {
        err << "tervik-cli: could not read " << imagePath << ": " << read.reason() << ".\n";
        return kExitRefused;
    }
    const ImageFacts f = imageFacts(*file, game);
    // A header that was never copied, on standard error.
    if (const std::string odd = countingHeaderOddity(f); !odd.empty())
        err << "tervik-cli: note: " << imagePath << ": " << odd << ".\n";
    // Compares the two headers without their place in the image: the right side takes the stale
    // header's own offset and everything else from the header that counts. Two headers with the
    // same title, map mode, size byte and checksums are thus equal though they lie at different
    // offsets; with the real offset they would always differ.
    const bool staleDiffers =
        f.stale &&
        !(*f.stale == InternalHeader{f.stale->offset, f.counting.title, f.counting.mapMode,
                                     f.counting.romSize, f.counting.stored});
    if (json) {
        // An ordered_json keeps the keys in the order written here. The CRC comes from hex with
        // eight digits and then loses its first two characters, so 0x0000ABCD is given as
        // 0000ABCD.
        nlohmann::ordered_json document = {
            {"file", imagePath},
            {"size", f.fileSize},
            {"game_size", f.gameSize},
            {"size_recognised", f.sizeRecognised},
            {"mapping", f.mapping == Mapping::ExHiRom ? "ExHiROM" : "HiROM"},
            {"copier_header", f.layout == ImageLayout::CopierHeader},
            {"header_rule", f.headerRule},
            {"header", headerJson(f.counting)},
            {"expected_rom_size", f.expectedRomSize},
            {"computed_checksum", hex4(f.computed.sum)},
            {"computed_complement", hex4(f.computed.complement)},
            {"checksum_right", f.checksumRight()},
            {"crc32", hex(f.crc32, 8).substr(2)}};
        // Collects the same oddities that err gets, for programs that read only the document. The
        // array is there even when empty, whereas "other_header" is present only if the image has
        // a second header.
        nlohmann::ordered_json odd = nlohmann::ordered_json::array();
        if (const std::string why = imageOddity(*file, imagePath); !why.empty())
            odd.push_back(why);
        if (const std::string why = countingHeaderOddity(f); !why.empty())
            odd.push_back(why);
        document["odd"] = odd;
        if (f.stale)
            document["other_header"] = headerJson(*f.stale);
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return kExitSame;
    }
    // The oddity of the header that counts shows up here too, beside the title, so that the report
    // makes sense without the notes on err.
    out << "File: " << imagePath << "\n"
        << "Size: " << f.fileSize << " bytes (game image " << sizeWords(f.gameSize) << ")"
        << (f.sizeRecognised ? "" : ", no size of the game's images (3, 4 or 6 MiB)") << "\n"
        << "Mapping: " << (f.mapping == Mapping::ExHiRom ? "ExHiROM" : "HiROM") << "\n"
        << "Copier header: " << layoutWords(f)
        << (f.headerRule.empty() ? "" : " (told " + f.headerRule + ")") << "\n"
        << "Header that counts: at game-image offset " << hex(f.counting.offset, 6) << ", map mode "
        << hex(f.counting.mapMode, 2) << "\n"
        << "Internal title: " << f.counting.title
        << (countingHeaderOddity(f).empty()
                ? ""
                : " (no internal title: the header that counts was never copied there)")
        << "\n"
        << "ROM size byte: " << int{f.counting.romSize}
        << (f.counting.romSize == f.expectedRomSize
                ? ", as the size calls for"
                : ", where the size calls for " + std::to_string(f.expectedRomSize))
        << "\n"
        << "Checksum, stored: " << hex4(f.counting.stored.sum) << ", complement "
        << hex4(f.counting.stored.complement) << "\n"
        << "Checksum, computed: " << hex4(f.computed.sum) << ", complement "
        << hex4(f.computed.complement) << (f.checksumRight() ? " (right)" : " (wrong)") << "\n";
    // The stale header is spelled out only when it differs; otherwise one short phrase says that
    // it holds the same.
    if (f.stale) {
        out << "Other header: at " << hex(f.stale->offset, 6)
            << (staleDiffers ? ", a stale copy some emulators still read: title \"" +
                                   f.stale->title + "\", map mode " + hex(f.stale->mapMode, 2) +
                                   ", ROM size byte " + std::to_string(f.stale->romSize) +
                                   ", checksum " + hex4(f.stale->stored.sum) + ", complement " +
                                   hex4(f.stale->stored.complement)
                             : ", the same as the one that counts")
            << "\n";
    }
    out << "CRC-32 of the game image: " << hex(f.crc32, 8).substr(2) << "\n";
    return kExitSame;
}

// Works out the right checksum, writes it into the header that counts and leaves any other header
// alone. The tests run from the file as a whole down to the header, and each refusal comes before
// the write. A checksum that is right already counts as success.
int fixChecksum(const std::string& imagePath, const WriteOptions& w, std::ostream& out,
                std::ostream& err)
{
    // Opened for writing before anything is read, so the checksum is worked out from bytes read
    // under the image's lock.
    auto image = openImage(imagePath, Use{true, w.noHistory, false, w.force}, err);
    if (!image)
        return kExitRefused;
    std::vector<Byte> game;
    if (const RomStatus read = image->rom->readGameImage(game); !read.ok()) {
        err << "tervik-cli: could not read " << imagePath << ": " << read.reason() << ".\n";
        return kExitRefused;
    }
    const ImageFacts f = imageFacts(*image->rom, game);
    // Has to come before the --force test below: where the image does not reach the header there
    // is no place to write to, and force cannot change that.
    if (!f.countingHeaderInImage()) {
        err << "tervik-cli: " << imagePath << ": " << countingHeaderOddity(f)
            << ": there is no checksum to fix there. Nothing was written.\n";
        return kExitRefused;
    }
    if (const std::string odd = countingHeaderOddity(f); !odd.empty()) {
        // The second use of --force: openImage took it for the file as a whole, this one takes it
        // for a header without a title. With force the reason is still told, as a note.
        if (!w.force) {
            err << "tervik-cli: " << imagePath << ": " << odd
                << ", so a checksum there would be written into data; --force writes it "
                   "anyway. Nothing was written.\n";
            return kExitRefused;
        }
        err << "tervik-cli: note: " << imagePath << ": " << odd << ".\n";
    }
    // Only a plan so far. An empty one means the stored values match, and returning here keeps a
    // step that changes nothing out of the history.
    const WriteSet set = checksumFix(f);
    if (set.writes.empty()) {
        out << "The checksum is right already; nothing was written.\n";
        return kExitSame;
    }
    // Stands after the last read and right before the commit, the point where a test's hook has to
    // stop the command.
    beforeWrite();
    if (const RomStatus status = image->rom->commit(set); !status.ok()) {
        err << "tervik-cli: could not write " << imagePath << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    // The values told are those worked out before the write; the image is not read again. The part
    // about the stale copy appears only if there is one.
    out << "Fixed: the header at game-image offset " << hex(f.counting.offset, 6) << " holds "
        << hex4(f.computed.sum) << ", complement " << hex4(f.computed.complement)
        << (f.stale ? "; the copy at " + hex(f.stale->offset, 6) + " was left alone" : "") << ".\n";
    return kExitSame;
}

void addImageCommands(CLI::App& app, CommandSet& commands)
{
    struct Info
    {
        std::string image;
        bool json = false;
    };
    // Held by a shared_ptr that the action copies, because CLI11 writes into the fields after this
    // function has returned.
    const auto i = std::make_shared<Info>();
    CLI::App* infoCommand =
        app.add_subcommand("info", "the image's size, mapping, headers, checksum and CRC-32");
    infoCommand->add_option("IMAGE", i->image, "the image")->required();
    infoCommand->add_flag("--json", i->json, "print one JSON document");
    infoCommand->footer("What the editor would ask about (no internal title, a size no image of "
                        "the game has, a header that counts that was never copied) is said on "
                        "standard error. Exit status: 0 shown, 2 refused.");
    commands.add(infoCommand, [i](std::ostream& out, std::ostream& err) {
        return info(i->image, i->json, out, err);
    });

    struct Fix
    {
        std::string image;
        WriteOptions write;
    };
    const auto f = std::make_shared<Fix>();
    CLI::App* fixCommand = app.add_subcommand(
        "fix-checksum", "writes the checksum of the header that counts, as one step");
    fixCommand->add_option("IMAGE", f->image, "the image")->required();
    fixCommand->add_flag("--no-history", f->write.noHistory, kNoHistoryHelp);
    // Has its own help text instead of kForceHelp, since here the flag also allows writing to a
    // header that holds no title.
    fixCommand->add_flag("--force", f->write.force,
                         "write into a file the editor would ask about, or into an expanded "
                         "image whose header that counts holds no title");
    fixCommand->footer("An expanded image's stale copy of the header is left alone. Exit status: "
                       "0 fixed or right already, 2 refused.");
    // The action only passes on what was parsed; the exit status of fixChecksum becomes the
    // command's own.
    commands.add(fixCommand, [f](std::ostream& out, std::ostream& err) {
        return fixChecksum(f->image, f->write, out, err);
    });
}

} // namespace tervik::cli
