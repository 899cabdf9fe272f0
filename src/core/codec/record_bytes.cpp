/*
 * Reads and writes numbers inside a record, least significant byte first. The offsets are used as
 * given, so the caller must keep offset and width within the record.
 */
#include "core/codec/record_bytes.h"

#include "core/codec/md_main.h"

namespace tervik {

std::uint32_t numberAt(std::span<const Byte> record, int offset, int width)
{
    std::uint32_t value = 0;
    // Starts at the highest offset, the most significant byte: 34 12 gives 0x12 * 256 + 0x34 =
    // 0x1234.
    for (int i = width - 1; i >= 0; --i)
        value = value * 256 + record[static_cast<std::size_t>(offset + i)];
    return value;
}

void putByte(std::span<Byte> record, int offset, std::uint32_t value)
{
    record[static_cast<std::size_t>(offset)] = static_cast<Byte>(value);
}

void putWord(std::span<Byte> record, int offset, std::uint32_t value)
{
    const auto v = static_cast<std::int32_t>(value);
    putByte(record, offset, mdMain::BottomByte(v, 16));
    putByte(record, offset + 1, mdMain::TopByte(v, 16));
}

void putNumber(std::span<Byte> record, int offset, int width, std::uint32_t value)
{
    // The width must not exceed 4, since shifting a 32-bit value by 32 or more is undefined.
    for (int i = 0; i < width; ++i)
        putByte(record, offset + i, (value >> (8 * i)) & 0xFF);
}

} // namespace tervik
