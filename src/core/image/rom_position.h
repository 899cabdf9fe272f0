#pragma once

#include <cstdint>

namespace tervik {

using Byte = std::uint8_t;

// A 1-based byte position in the image file. Position 1 is the first byte of the 512-byte copier
// header, position 513 the first byte of the game image. Kept apart from file offsets on purpose:
// only RomFile turns a position into an offset.
class RomPosition
{
public:
    constexpr explicit RomPosition(std::int32_t value) : m_value(value) {}

    [[nodiscard]] constexpr std::int32_t value() const { return m_value; }

    [[nodiscard]] constexpr RomPosition operator+(std::int32_t distance) const
    {
        return RomPosition(m_value + distance);
    }
    [[nodiscard]] constexpr std::int32_t operator-(RomPosition other) const
    {
        return m_value - other.m_value;
    }

    friend constexpr bool operator==(RomPosition a, RomPosition b)
    {
        return a.m_value == b.m_value;
    }
    friend constexpr bool operator<(RomPosition a, RomPosition b) { return a.m_value < b.m_value; }

private:
    std::int32_t m_value;
};

} // namespace tervik
