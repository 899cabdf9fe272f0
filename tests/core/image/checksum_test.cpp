#include "core/image/checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tervik;

namespace {

// The sum as the Super NES header documentation defines it, written out on its own: the bytes
// of the largest power of two once, the rest as often as it fits into that, with the checksum
// 0x0000 and its complement 0xFFFF in place of the four stored bytes.
std::uint16_t referenceSum(std::vector<Byte> game, std::size_t header)
{
    game[header + 0x1C] = 0xFF;
    game[header + 0x1D] = 0xFF;
    game[header + 0x1E] = 0x00;
    game[header + 0x1F] = 0x00;
    std::size_t power = 1;
    while (power * 2 <= game.size())
        power *= 2;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < power; ++i)
        sum += game[i];
    const std::size_t rest = game.size() - power;
    for (std::size_t copy = 0; rest > 0 && copy < power / rest; ++copy) {
        for (std::size_t i = power; i < game.size(); ++i)
            sum += game[i];
    }
    return static_cast<std::uint16_t>(sum);
}

void store(std::vector<Byte>& game, std::size_t header, const Checksum& c)
{
    game[header + 0x1C] = static_cast<Byte>(c.complement & 0xFF);
    game[header + 0x1D] = static_cast<Byte>(c.complement >> 8);
    game[header + 0x1E] = static_cast<Byte>(c.sum & 0xFF);
    game[header + 0x1F] = static_cast<Byte>(c.sum >> 8);
}

} // namespace

// What matters of a fix: once the computed pair is written, computing again gives what is
// stored; for 3, 4 and 6 MiB images, whatever the four bytes held before (random, zero, or
// already right), and the sum agrees with one computed independently.
TEST(Checksum, AFixStaysRightOnceWritten)
{
    const struct
    {
        const char* name;
        std::size_t size;
        std::size_t header; // the header that counts
    } sizes[] = {
        {"3 MiB", 3u << 20, 0xFFC0},
        {"4 MiB", 4u << 20, 0xFFC0},
        {"6 MiB", 6u << 20, 0x40FFC0},
    };
    std::mt19937 random(5);
    for (const auto& s : sizes) {
        std::vector<Byte> game(s.size);
        for (std::size_t i = 0; i < game.size(); i += 97)
            game[i] = static_cast<Byte>(random());
        for (const char* stored : {"random", "zero", "right"}) {
            SCOPED_TRACE(std::string(s.name) + ", stored " + stored);
            if (std::string(stored) == "random") {
                for (int k = 0x1C; k < 0x20; ++k)
                    game[s.header + static_cast<std::size_t>(k)] = static_cast<Byte>(random());
            } else if (std::string(stored) == "zero") {
                store(game, s.header, Checksum{0, 0});
            }
            const Checksum computed = computeChecksum(game, static_cast<std::int64_t>(s.header));
            EXPECT_EQ(computed.sum, referenceSum(game, s.header));
            EXPECT_EQ(computed.complement, computed.sum ^ 0xFFFF);
            store(game, s.header, computed);
            EXPECT_EQ(computeChecksum(game, static_cast<std::int64_t>(s.header)), computed);
        }
    }
}
