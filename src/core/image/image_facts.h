#pragma once

#include "core/image/checksum.h"
#include "core/image/rom_file.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tervik {

// How the game image's banks are laid out in the file.
enum class Mapping
{
    HiRom,   // 3 MiB as sold, or expanded to 4 MiB: the header at game-image offset 0xFFC0
    ExHiRom, // 6 MiB: the first 4 MiB are banks C0-FF, the rest 40-7D; the header that counts
             // is at 0x40FFC0, and the one at 0xFFC0 is a stale copy some emulators still read
};

// The internal header at game-image offset 0xFFC0 of a HiROM image: title (21 bytes), map mode
// (0xFFD5), ROM size byte (0xFFD7: 2^N KiB), complement (0xFFDC) and checksum (0xFFDE), as the
// SnesLab wiki's "SNES ROM Header" lays them out; a map mode whose low four bits are 5 is
// "HiROM/64K Banks (Mode 25 ExHiROM)" in the header templates of public SNES test programs.
// An ExHiROM image puts banks C0-FF in its first 4 MiB and 40-7D after them, so the bank the
// CPU reads its header from (00, a mirror of 40) lies 4 MiB into the file.
inline constexpr std::int64_t kHiRomHeaderOffset = 0xFFC0;
// The ExHiROM header that counts, 4 MiB further on.
inline constexpr std::int64_t kExHiRomHeaderOffset = 0x40FFC0;
inline constexpr std::int64_t kMapModeOffset = 0x15;
inline constexpr std::int64_t kRomSizeOffset = 0x17;

// One internal header as the image holds it.
struct InternalHeader
{
    std::int64_t offset = 0; // in the game image
    std::string title;       // printable characters, others as "."
    Byte mapMode = 0;
    Byte romSize = 0;
    Checksum stored;
    friend bool operator==(const InternalHeader&, const InternalHeader&) = default;
};

// What Image Information and "tervik-cli info" tell of an image.
struct ImageFacts
{
    std::int64_t fileSize = 0;
    std::int64_t gameSize = 0;
    ImageLayout layout = ImageLayout::CopierHeader;
    std::string headerRule;      // how the copier header was told, when the two rules disagree
    bool sizeRecognised = false; // 3, 4 or 6 MiB
    Mapping mapping = Mapping::HiRom;
    InternalHeader counting;             // the header the game and the checksum go by
    std::optional<InternalHeader> stale; // ExHiROM: the copy at 0xFFC0 (always shown)
    Byte expectedRomSize = 0;            // the ROM size byte the game image's size calls for
    Checksum computed;                   // by the header that counts
    std::uint32_t crc32 = 0;             // of the game image without the copier header
    [[nodiscard]] bool checksumRight() const { return counting.stored == computed; }
    // Whether the image holds the header that counts whole (an image of an odd size just over
    // 4 MiB counts the header at 0x40FFC0, past its end).
    [[nodiscard]] bool countingHeaderInImage() const { return counting.offset + 0x40 <= gameSize; }
};

// The game-image offset of the header that counts (0xFFC0, or 0x40FFC0 in an ExHiROM image), as
// imageFacts tells it, read from its few bytes only.
[[nodiscard]] std::int64_t countingHeaderOffset(std::span<const Byte> game);
// The same from the game image's size and its byte at 0x40FFD5 (the map mode an ExHiROM header
// would hold there).
[[nodiscard]] std::int64_t countingHeaderOffset(std::int64_t gameSize, Byte exHiRomMapMode);
// The game-image offset of that header's four bytes of complement and checksum.
[[nodiscard]] std::int64_t checksumOffset(std::span<const Byte> game);
// "97B3 -> A2CD": a checksum as four bytes (complement, then sum, low byte first) before and
// after.
[[nodiscard]] std::string checksumChangeWords(std::span<const Byte> before,
                                              std::span<const Byte> after);

// The facts of an image, from its file and its game image as readGameImage gives it.
[[nodiscard]] ImageFacts imageFacts(const RomFile& rom, std::span<const Byte> game);
// The same from a file's identity and size; without sums, the checksum and the CRC-32 (which
// read every byte) are left at 0.
enum class Sums
{
    Computed,
    Skipped,
};
[[nodiscard]] ImageFacts imageFacts(const RomFile::Identity& identity, std::int64_t fileSize,
                                    std::span<const Byte> game, Sums sums = Sums::Computed);

// Fix Checksum: the four bytes of the header that counts, as one step ("checksum"); a step of
// no writes when they are right already. Nothing else ever writes a header.
[[nodiscard]] WriteSet checksumFix(const ImageFacts& facts);

// What makes the editor ask before it opens a file, in its words ("hack.smc does not look like
// an EarthBound image."): no internal title, or a size no image of the game has; empty for a
// file it opens without a word. Apply Changes writes at fixed positions, so a command that writes
// refuses such a file unless told to go on.
[[nodiscard]] std::string imageOddity(const RomFile& rom, const std::string& name);
// An expanded (ExHiROM) image whose header that counts, at 0x40FFC0, holds no internal title:
// the header was never copied there, so a checksum written there would be written into data.
// Empty otherwise.
[[nodiscard]] std::string countingHeaderOddity(const ImageFacts& facts);

// "3 MiB", "6 MiB", or the bytes.
[[nodiscard]] std::string sizeWords(std::int64_t bytes);

} // namespace tervik
