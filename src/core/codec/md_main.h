#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tervik::mdMain {

// Number helpers that work through text of binary digits, most significant digit first: a value
// is written out in binary, padded with zeros to its field's width and cut into groups of eight
// digits, each read back as one byte.

// The binary digits of value without leading zeros ("0" for 0). A negative value gives one
// digit, its lowest bit.
[[nodiscard]] std::string ToBinary(std::int32_t value);

// The text with "0" put in front up to width characters; never shortened.
[[nodiscard]] std::string PadZeros(std::string_view text, std::int16_t width);

// Each character counts its digit value ("0" to "9"; any other character 0) times two to the
// power of its distance from the right end. Kept to 16 bits, as the callers give at most eight
// digits.
[[nodiscard]] std::int16_t FromBinary(std::string_view text);

// The first eight, ninth to sixteenth, seventeenth to twenty-fourth and last eight digits of
// PadZeros(ToBinary(value), width), as a byte. A value wider than width is not cut first.
[[nodiscard]] Byte TopByte(std::int32_t value, Byte width);
[[nodiscard]] Byte SecondByte(std::int32_t value, Byte width);
[[nodiscard]] Byte ThirdByte(std::int32_t value, Byte width);
[[nodiscard]] Byte BottomByte(std::int32_t value, Byte width);

// The share of a 16-bit value's high byte: b * 256.
[[nodiscard]] std::int32_t HighByteValue(Byte b);

// The text a name shows once stored (ASCIIControl::NormalizeName): characters the game's text
// cannot hold are left out.
[[nodiscard]] std::string FilterGameText(std::string_view text);

} // namespace tervik::mdMain
