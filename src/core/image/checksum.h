#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <span>

namespace tervik {

// The checksum of a Super NES game image and its complement, at game-image offsets 0xFFDC
// (complement) and 0xFFDE (checksum), each two bytes, low byte first.
inline constexpr std::int64_t kChecksumComplementOffset = 0xFFDC;
inline constexpr std::int64_t kChecksumOffset = 0xFFDE;
inline constexpr RomPosition kChecksumComplementPosition{513 + 0xFFDC};
inline constexpr RomPosition kChecksumPosition{513 + 0xFFDE};

struct Checksum
{
    std::uint16_t complement = 0;
    std::uint16_t sum = 0;
    friend bool operator==(const Checksum&, const Checksum&) = default;
};

// The standard sum: every byte of the game image added up, 16 bits; an image whose size is not a
// power of two counts its part beyond the largest power of two as often as that part fits into
// it (a 3 MiB image: the first 2 MiB once, the last 1 MiB twice). The four checksum bytes of the
// header at headerOffset count as a consistent pair (checksum 0x0000, complement 0xFFFF: 0x1FE)
// whatever they hold, so the sum does not depend on them and a fix stays right once written.
[[nodiscard]] Checksum computeChecksum(std::span<const Byte> game,
                                       std::int64_t headerOffset = 0xFFC0);
// As stored in the game image.
[[nodiscard]] Checksum storedChecksum(std::span<const Byte> game);

} // namespace tervik
