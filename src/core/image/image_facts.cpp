/*
 * Works out which internal header of a game image counts, what it holds and whether its checksum
 * is right. imageFacts picks that header by the image's size, reads it through headerAt and has
 * the checksum computed for that header's offset. The resulting facts feed countingHeaderOddity,
 * which puts a problem into words, and checksumFix, which turns a wrong checksum into a WriteSet
 * for the caller to commit. The functions share no state and write nothing to the file themselves.
 */
#include "core/image/image_facts.h"

#include <zlib.h>

#include <cstdio>

namespace tervik {

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// When the 0x40 bytes of the header do not all fit in the image, the result holds the offset and
// default values elsewhere, so an empty title can also mean a header past the end.
InternalHeader headerAt(std::span<const Byte> game, std::int64_t offset)
{
    InternalHeader h;
    h.offset = offset;
    if (offset + 0x40 > static_cast<std::int64_t>(game.size()))
        return h;
    const auto at = [&](std::int64_t k) { return game[static_cast<std::size_t>(offset + k)]; };
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(RomFile::kTitle.size()); ++k) {
        const Byte b = at(k);
        h.title += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    while (!h.title.empty() && h.title.back() == ' ')
        h.title.pop_back();
    h.mapMode = at(kMapModeOffset);
    h.romSize = at(kRomSizeOffset);
    // storedChecksum reads at fixed offsets, so the span is shifted to bring this header to
    // 0xFFC0: for 0x40FFC0 the first 0x400000 bytes are dropped.
    h.stored = storedChecksum(game.subspan(static_cast<std::size_t>(offset - kHiRomHeaderOffset)));
    return h;
}

} // namespace

std::int64_t countingHeaderOffset(std::span<const Byte> game)
{
    const auto size = static_cast<std::int64_t>(game.size());
    // The size test keeps the index inside the image; the 0 passed otherwise does not read as an
    // ExHiROM map mode, since its low four bits are not 5.
    return countingHeaderOffset(
        size, size > kExHiRomHeaderOffset + kMapModeOffset
                  ? game[static_cast<std::size_t>(kExHiRomHeaderOffset + kMapModeOffset)]
                  : Byte{0});
}

std::int64_t countingHeaderOffset(std::int64_t size, Byte exHiRomMapMode)
{
    // A 6 MiB image, or one whose header at 0x40FFC0 says so (map mode 0x25, or 0x35 for
    // FastROM), is ExHiROM.
    const bool exMapMode =
        size > kExHiRomHeaderOffset + kMapModeOffset && (exHiRomMapMode & 0x0F) == 0x05;
    // Exactly 4 MiB still counts as HiROM; one byte more gives 0x40FFC0, even when the image ends
    // before that header.
    return size > 4 * kMiB || (size > kExHiRomHeaderOffset && exMapMode) ? kExHiRomHeaderOffset
                                                                         : kHiRomHeaderOffset;
}

std::int64_t checksumOffset(std::span<const Byte> game)
{
    return countingHeaderOffset(game) + (kChecksumComplementOffset - kHiRomHeaderOffset);
}

std::string checksumChangeWords(std::span<const Byte> before, std::span<const Byte> after)
{
    const auto sum = [](std::span<const Byte> b) {
        char text[8];
        // Shows the sum, not the complement before it: 4C 68 B3 97 gives "97B3". Fewer than four
        // bytes give "0000".
        std::snprintf(text, sizeof text, "%04X", b.size() >= 4 ? b[2] | b[3] << 8 : 0);
        return std::string(text);
    };
    return sum(before) + " -> " + sum(after);
}

std::string imageOddity(const RomFile& rom, const std::string& name)
{
    if (rom.layout() == ImageLayout::Unrecognised)
        return name + " does not look like an EarthBound image.";
    if (!rom.isSizeRecognised())
        return name + " is " + std::to_string(rom.size()) +
               " bytes long, which is no size of an EarthBound image (3, 4 or 6 MiB, with or "
               "without a 512-byte copier header).";
    return std::string();
}

std::string countingHeaderOddity(const ImageFacts& facts)
{
    std::string title(RomFile::kTitle);
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    // Tested before the title, which headerAt leaves empty for a header past the end.
    if (!facts.countingHeaderInImage())
        return "the header that counts for its size, at game-image offset 0x40FFC0, lies past "
               "the end of the image (" +
               std::to_string(facts.gameSize) + " bytes)";
    if (facts.mapping != Mapping::ExHiRom || facts.counting.title == title)
        return std::string();
    return "the header that counts for its size, at game-image offset 0x40FFC0, holds no "
           "internal title: it was never copied there from 0xFFC0";
}

std::string sizeWords(std::int64_t bytes)
{
    if (bytes > 0 && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

ImageFacts imageFacts(const RomFile& rom, std::span<const Byte> game)
{
    return imageFacts(
        RomFile::Identity{rom.layout(), rom.fileOffset(RomPosition(513)) == 0, rom.headerRule()},
        rom.size(), game);
}

ImageFacts imageFacts(const RomFile::Identity& identity, std::int64_t fileSize,
                      std::span<const Byte> game, Sums sums)
{
    ImageFacts f;
    f.fileSize = fileSize;
    f.gameSize = static_cast<std::int64_t>(game.size());
    f.layout = identity.layout;
    f.headerRule = identity.headerRule;
    f.sizeRecognised = RomFile::isGameSizeRecognised(
        fileSize - (identity.headerless ? 0 : RomFile::kCopierHeaderSize));
    const InternalHeader extended = headerAt(game, kExHiRomHeaderOffset);
    f.mapping =
        countingHeaderOffset(game) == kExHiRomHeaderOffset ? Mapping::ExHiRom : Mapping::HiRom;
    f.counting = f.mapping == Mapping::ExHiRom ? extended : headerAt(game, kHiRomHeaderOffset);
    if (f.mapping == Mapping::ExHiRom)
        f.stale = headerAt(game, kHiRomHeaderOffset);
    // 2^N KiB: the smallest that holds the image.
    Byte n = 0;
    // 3 MiB gives 12, since 2^11 KiB is too small and 2^12 KiB (4 MiB) holds it; 6 MiB gives 13.
    while ((std::int64_t{1024} << n) < f.gameSize && n < 31)
        ++n;
    f.expectedRomSize = n;
    // With the sums skipped, computed stays at zeros, so checksumRight() and checksumFix mean
    // nothing for these facts.
    if (sums == Sums::Skipped)
        return f;
    f.computed = computeChecksum(game, f.counting.offset);
    f.crc32 = static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(game.data()), static_cast<uInt>(game.size())));
    return f;
}

WriteSet checksumFix(const ImageFacts& facts)
{
    WriteSet set;
    set.what = "checksum";
    // Never a write past the end of the image.
    if (facts.checksumRight() || !facts.countingHeaderInImage())
        return set;
    const RomPosition at{static_cast<std::int32_t>(
        513 + facts.counting.offset + (kChecksumComplementOffset - kHiRomHeaderOffset))};
    const Checksum c = facts.computed;
    // The order storedChecksum reads back: a sum of A2CD with complement 5D32 is written as 32 5D
    // CD A2.
    set.writes.push_back(
        PendingWrite{at,
                     {static_cast<Byte>(c.complement & 0xFF), static_cast<Byte>(c.complement >> 8),
                      static_cast<Byte>(c.sum & 0xFF), static_cast<Byte>(c.sum >> 8)}});
    return set;
}

} // namespace tervik
