/*
 * Splits numbers into bytes by way of text: ToBinary writes the digits, PadZeros widens them, and
 * digitsAsByte picks eight of them for FromBinary to read back. The four byte functions differ
 * only in which group they ask for. FilterGameText stands apart and hands its text on to the name
 * codec.
 */
#include "core/codec/md_main.h"

#include "core/codec/ascii_control.h"

namespace tervik::mdMain {

std::string ToBinary(std::int32_t value)
{
    std::string result;
    std::int64_t power = 1; // 2^i, wide enough for i = 31
    for (int i = 0;; ++i) {
        result.insert(result.begin(), (value & power) == power ? '1' : '0');
        power *= 2;
        // Tested after a digit is written, so 0 still gives "0" and a negative value stops after
        // one digit. For 5 the digits 1, 0, 1 are put in front in turn, and the loop ends when
        // power reaches 8.
        if (power > value)
            return result;
    }
}

std::string PadZeros(std::string_view text, std::int16_t width)
{
    std::string result(text);
    if (static_cast<int>(result.size()) < width)
        result.insert(0, static_cast<std::size_t>(width) - result.size(), '0');
    return result;
}

std::int16_t FromBinary(std::string_view text)
{
    // Summed modulo 2^16: a digit sixteen or more places from the right adds nothing there.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::uint32_t digit =
            (c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0;
        const std::size_t distance = text.size() - 1 - i;
        // The limit also keeps the shift below the 32 bits of sum, beyond which its result would
        // be undefined.
        if (distance < 16)
            sum += digit << distance;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum));
}

namespace {

Byte digitsAsByte(std::int32_t value, Byte width, std::size_t first, bool last)
{
    // For 0x1234 at width 16, the 13 digits are padded to 16; the first eight, 00010010, give 0x12
    // and the last eight, 00110100, give 0x34.
    const std::string digits = PadZeros(ToBinary(value), width);
    std::string_view taken;
    // The last group is counted from the right end, the others from the left. A group that starts
    // past the digits stays empty and reads as 0.
    if (last)
        taken = std::string_view(digits).substr(digits.size() > 8 ? digits.size() - 8 : 0);
    else if (first < digits.size())
        taken = std::string_view(digits).substr(first, 8);
    return static_cast<Byte>(FromBinary(taken));
}

} // namespace

Byte TopByte(std::int32_t value, Byte width)
{
    return digitsAsByte(value, width, 0, false);
}

Byte SecondByte(std::int32_t value, Byte width)
{
    return digitsAsByte(value, width, 8, false);
}

Byte ThirdByte(std::int32_t value, Byte width)
{
    return digitsAsByte(value, width, 16, false);
}

Byte BottomByte(std::int32_t value, Byte width)
{
    return digitsAsByte(value, width, 0, true);
}

std::int32_t HighByteValue(Byte b)
{
    return std::int32_t{b} * 256;
}

std::string FilterGameText(std::string_view text)
{
    return ASCIIControl::NormalizeName(text);
}

} // namespace tervik::mdMain
