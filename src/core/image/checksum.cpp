#include "core/image/checksum.h"

namespace tervik {

namespace {

std::uint32_t sumOf(std::span<const Byte> bytes)
{
    std::uint32_t sum = 0;
    for (const Byte b : bytes)
        sum += b;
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

Checksum computeChecksum(std::span<const Byte> game)
{
    std::size_t power = 1;
    while (power * 2 <= game.size())
        power *= 2;
    std::uint32_t sum = sumOf(game.first(std::min(power, game.size())));
    const std::size_t rest = game.size() - std::min(power, game.size());
    if (rest > 0) {
        // The part beyond, mirrored up to the next power of two.
        const std::uint32_t restSum = sumOf(game.subspan(power));
        sum += restSum * static_cast<std::uint32_t>(power / rest);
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
