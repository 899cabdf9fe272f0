#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <span>

namespace tervik {

// Numbers inside a record's bytes, stored least significant byte first as the game stores them.

// The unsigned value of width bytes from offset.
[[nodiscard]] std::uint32_t numberAt(std::span<const Byte> record, int offset, int width);
// A byte.
void putByte(std::span<Byte> record, int offset, std::uint32_t value);
// A 16-bit value: the low byte BottomByte(value, 16), then the high byte TopByte(value, 16).
void putWord(std::span<Byte> record, int offset, std::uint32_t value);
// width bytes of value, least significant first: for four bytes the bytes BottomByte, ThirdByte,
// SecondByte and TopByte give at width 32, over the whole unsigned range.
void putNumber(std::span<Byte> record, int offset, int width, std::uint32_t value);

} // namespace tervik
