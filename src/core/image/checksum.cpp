#include "core/image/checksum.h"

#include <algorithm>
#include <cstring>

namespace tervik {

namespace {

// The sum of the bytes, eight at a time: each word's bytes are added in pairs into four 16-bit
// lanes, which 128 words cannot overflow (128 x 2 x 255 < 65536), then folded.
std::uint32_t sumOf(std::span<const Byte> bytes)
{
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    std::uint32_t sum = 0;
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        std::uint64_t lanes = 0;
        for (int k = 0; k < 128 && bytes.size() - at >= 8; ++k, at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, 8);
            lanes += (word & kLowBytes) + ((word >> 8) & kLowBytes);
        }
        for (int lane = 0; lane < 4; ++lane)
            sum += static_cast<std::uint32_t>((lanes >> (16 * lane)) & 0xFFFF);
    }
    for (; at < bytes.size(); ++at)
        sum += bytes[at];
    return sum;
}

std::uint16_t wordAt(std::span<const Byte> game, std::int64_t offset)
{
    if (offset + 1 >= static_cast<std::int64_t>(game.size()))
        return 0;
    return static_cast<std::uint16_t>(game[static_cast<std::size_t>(offset)] |
                                      game[static_cast<std::size_t>(offset) + 1] << 8);
}

} // namespace

Checksum computeChecksum(std::span<const Byte> game, std::int64_t headerOffset)
{
    std::size_t power = 1;
    while (power * 2 <= game.size())
        power *= 2;
    power = std::min(power, game.size());
    std::uint32_t sum = sumOf(game.first(power));
    const std::size_t rest = game.size() - power;
    const std::uint32_t mirrored = rest > 0 ? static_cast<std::uint32_t>(power / rest) : 1;
    if (rest > 0) {
        // The part beyond, mirrored up to the next power of two.
        sum += sumOf(game.subspan(power)) * mirrored;
    }
    // The four bytes of the checksum and its complement count as a pair that adds up to 0xFFFF
    // (as if the checksum were 0x0000 and the complement 0xFFFF), whatever they hold now, so
    // that the sum written there is the sum found again: the complement is there "so that the
    // checksum value cancels itself out when calculating the real checksum", and a size that is
    // not a power of two repeats its last part up to the next one (SnesLab wiki, "SNES ROM
    // Header", Complement Check and Check Sum).
    const std::int64_t first = headerOffset + (kChecksumComplementOffset - 0xFFC0);
    if (first >= 0 && first + 4 <= static_cast<std::int64_t>(game.size())) {
        const std::uint32_t weight =
            static_cast<std::size_t>(first) >= power ? mirrored : std::uint32_t{1};
        const auto stored = game.subspan(static_cast<std::size_t>(first), 4);
        sum -= sumOf(stored) * weight;
        sum += (0xFF + 0xFF) * weight;
    }
    Checksum result;
    result.sum = static_cast<std::uint16_t>(sum & 0xFFFF);
    result.complement = static_cast<std::uint16_t>(result.sum ^ 0xFFFF);
    return result;
}

Checksum storedChecksum(std::span<const Byte> game)
{
    return Checksum{wordAt(game, kChecksumComplementOffset), wordAt(game, kChecksumOffset)};
}

} // namespace tervik
