/*
 * Works out in memory what a patch does to a game image, without writing to a file. readGameFile
 * opens a file read-only and hands it to readGame, which separates the copier header from the game
 * image. applyToImage takes those two parts, decides which bytes the patch was made against, and
 * returns its result split the same way. inPlaceStep compares an old and a new game image and
 * lists the writes between them.
 */
#include "core/patch/patch_plan.h"

#include "core/codec/json_nesting.h"

#include <nlohmann/json.hpp>

namespace tervik::patch {

std::string crcWords(std::uint32_t crc)
{
    return crcText(crc) + (crc == kRetailCrc ? " (the retail image)" : "");
}

std::optional<GameFile> readGameFile(const std::string& path, std::string& error)
{
    RomFile::Opened opened = RomFile::open(path, RomFile::Access::ReadOnly);
    if (!opened.file) {
        error = opened.error;
        return std::nullopt;
    }
    GameFile f;
    f.layout = opened.file->layout();
    if (!readGame(*opened.file, f.header, f.game, error))
        return std::nullopt;
    // Moved last, because the layout and both reads above still need the open file.
    f.rom = std::move(opened.file);
    return f;
}

bool readGame(const RomFile& rom, std::vector<Byte>& header, std::vector<Byte>& game,
              std::string& error)
{
    if (const RomStatus read = rom.readGameImage(game); !read.ok()) {
        error = "Could not read " + rom.path() + ": " + read.reason() + ".";
        return false;
    }
    // Emptied first, so a reused vector does not keep an old header when the file has none.
    header.clear();
    // Positions count from 1 with the 512 header bytes included, so 513 is the first game byte.
    // Its file offset is above 0 only when a header precedes it.
    if (rom.fileOffset(RomPosition(513)) > 0) {
        header.resize(512);
        if (const RomStatus read = rom.read(RomPosition(1), header); !read.ok()) {
            error = "Could not read " + rom.path() + ": " + read.reason() + ".";
            return false;
        }
    }
    return true;
}

Outcome applyToImage(const Patch& patch, const std::vector<Byte>& header,
                     const std::vector<Byte>& game, bool headeredIps)
{
    Outcome o;
    std::vector<Byte> whole = header;
    whole.insert(whole.end(), game.begin(), game.end());
    bool againstWhole = false;
    // The size is compared first, so the CRC of the whole file is computed only when it could
    // match.
    if (patch.format == Format::Bps && !header.empty() && patch.sourceSize == whole.size() &&
        crc32Of(whole) == patch.sourceCrc) {
        againstWhole = true;
        o.note = "it was made against a file with the copier header; it is applied to the whole "
                 "file";
    }

    // Must come before applyPatch: an image that is already patched no longer has the base CRC a
    // BPS asks for. The outcome returned here has an empty header and game.
    if (patch.format == Format::Bps && !againstWhole && game.size() == patch.targetSize &&
        crc32Of(game) == patch.targetCrc) {
        o.alreadyApplied = true;
        return o;
    }
    const bool shifted = patch.format == Format::Ips && headeredIps;
    Applied applied =
        applyPatch(patch, againstWhole ? std::span<const Byte>(whole) : std::span<const Byte>(game),
                   shifted ? 512 : 0);
    if (shifted) {
        o.note = "made against a file with the copier header: its offsets were moved back by 512";
        if (applied.leftOut > 0)
            o.note += "; " + std::to_string(applied.leftOut) +
                      (applied.leftOut == 1 ? " byte" : " bytes") +
                      " of it fell in that copier header and were left out";
    }
    if (!applied.error.empty()) {
        o.error = applied.error;
        // "this one has DC9BB451": said once, with what it is when it is the retail image.
        if (patch.format == Format::Bps &&
            applied.error.find("this one has ") != std::string::npos &&
            crc32Of(againstWhole ? whole : game) == kRetailCrc)
            o.error += " (the retail image)";
        return o;
    }
    o.header = header;
    o.game = std::move(applied.result);
    if (againstWhole) {
        if (o.game.size() < header.size()) {
            o.error = "the result is shorter than a copier header";
            return o;
        }
        // The first bytes of the result are its copier header; they are copied out before the
        // erase removes them from the game image.
        o.header.assign(o.game.begin(),
                        o.game.begin() + static_cast<std::ptrdiff_t>(header.size()));
        o.game.erase(o.game.begin(), o.game.begin() + static_cast<std::ptrdiff_t>(header.size()));
    }
    // An IPS carries no CRC of its result, so applying one twice shows only as a result equal to
    // the input.
    o.alreadyApplied = o.game == game && o.header == header;
    return o;
}

std::vector<std::string> metadataLines(const Patch& patch)
{
    std::vector<std::string> lines;
    if (patch.metadata.empty())
        return lines;
    // Metadata nested deeper than any .ebp's is shown as the text it is.
    const auto parsed = jsonNestsWithin(patch.metadata)
                            ? nlohmann::json::parse(patch.metadata, nullptr, false)
                            : nlohmann::json(nlohmann::json::value_t::discarded);
    // With exceptions off, a failed parse gives a discarded value. Valid JSON that is not an
    // object, such as a list, is shown as raw text too.
    if (parsed.is_discarded() || !parsed.is_object()) {
        lines.push_back("Metadata: " + patch.metadata);
        return lines;
    }
    for (const auto& [key, words] : {std::pair{"title", "Title"}, std::pair{"author", "Author"},
                                     std::pair{"description", "Description"}}) {
        // The key is checked first because indexing a const object with a missing key is undefined
        // in nlohmann::json.
        if (parsed.contains(key) && parsed[key].is_string())
            lines.push_back(std::string(words) + ": " + parsed[key].get<std::string>());
    }
    return lines;
}

WriteSet inPlaceStep(const std::vector<Byte>& game, const std::vector<Byte>& result)
{
    WriteSet set;
    set.what = "patch";
    for (std::size_t i = 0; i < result.size() && i < game.size();) {
        if (result[i] == game[i]) {
            ++i;
            continue;
        }
        // Runs with short stretches of unchanged bytes kept inside, at most 64 KiB each.
        std::size_t end = i + 1;
        std::size_t lastChange = i;
        // Changes at 100 and 116 share one write of 17 bytes; at 100 and 117 they become two.
        while (end < result.size() && end - lastChange <= 16 && end - i < 65536) {
            if (result[end] != game[end])
                lastChange = end;
            ++end;
        }
        // Ends at the last changed byte, so the unchanged bytes scanned after it are not written.
        // Index 0 of the game image is position 513.
        set.writes.push_back(PendingWrite{
            RomPosition(static_cast<std::int32_t>(513 + i)),
            std::vector<Byte>(result.begin() + static_cast<std::ptrdiff_t>(i),
                              result.begin() + static_cast<std::ptrdiff_t>(lastChange + 1))});
        i = lastChange + 1;
    }
    return set;
}

} // namespace tervik::patch
