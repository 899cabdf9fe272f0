/*
 * Checks number helpers that work on text: ToBinary writes a value as binary digits, PadZeros
 * widens them, and FromBinary turns digits back into a number. The byte tests expect what cutting
 * groups of eight digits from that padded text gives, which differs from shifting when a value has
 * more digits than its width. FilterGameText is separate and drops characters the game text lacks.
 */
#include "core/codec/md_main.h"

#include <gtest/gtest.h>

using namespace tervik;
using namespace tervik::mdMain;

TEST(MdMain, ToBinaryHasNoLeadingZeros)
{
    const struct
    {
        std::int32_t value;
        std::string binary;
    } cases[] = {
        {0, "0"},          {1, "1"},           {2, "10"},
        {255, "11111111"}, {256, "100000000"}, {2147483647, std::string(31, '1')},
        {-5, "1"}, // a negative value is one digit: its lowest bit
        {-6, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToBinary(c.value), c.binary) << c.value;
}

TEST(MdMain, PadZerosNeverShortens)
{
    EXPECT_EQ(PadZeros("101", 8), "00000101");
    EXPECT_EQ(PadZeros("101", 2), "101");
    EXPECT_EQ(PadZeros("101", 3), "101");
    EXPECT_EQ(PadZeros("101", 0), "101");
    EXPECT_EQ(PadZeros("101", -4), "101");
    EXPECT_EQ(PadZeros("", 2), "00");
}

TEST(MdMain, FromBinaryCountsOtherCharactersAsZero)
{
    // Each character is weighted by its place: "1x1" is 4 + 0 + 1 = 5, the x adding nothing but
    // still holding its place.
    const struct
    {
        std::string_view text;
        std::int16_t value;
    } cases[] = {
        {"00000101", 5},    {"", 0},  {"11111111", 255},
        {"1x1", 5},         {"2", 2}, // a digit counts its own value...
        {"99999999", 2295},           // ...so eight nines make nine times 255
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromBinary(c.text), c.value) << c.text;
}

TEST(MdMain, BytesOfAValueAtItsWidth)
{
    // For 300 at width 16 the digits are 00000001 00101100, giving 1 and 44. 70000 has 17 digits,
    // so padding adds none and the top byte is the leading 10001000, or 136, where a shift by
    // eight would give 17.
    const struct
    {
        std::int32_t value;
        Byte width;
        Byte top, second, third, bottom;
    } cases[] = {
        {300, 16, 1, 44, 0, 44}, // second and third look past 16 digits: nothing there
        {500, 16, 1, 244, 0, 244},
        {65535, 16, 255, 255, 0, 255},
        {123456789, 32, 7, 91, 205, 21},
        {1000, 32, 0, 0, 3, 232},
        {2147483647, 32, 127, 255, 255, 255},
        {70000, 16, 136, 184, 0, 112}, // 17 digits: the first eight are its own
        {-5, 32, 0, 0, 0, 1},          // one digit, padded: only the bottom byte carries it
        {-6, 32, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TopByte(c.value, c.width), c.top) << c.value;
        EXPECT_EQ(BottomByte(c.value, c.width), c.bottom) << c.value;
        // The second and third bytes are compared at width 32 only.
        if (c.width == 32) {
            EXPECT_EQ(SecondByte(c.value, c.width), c.second) << c.value;
            EXPECT_EQ(ThirdByte(c.value, c.width), c.third) << c.value;
        }
    }
}

TEST(MdMain, BottomByteIsTheLowByteOfAnyValueAboveZero)
{
    // The last eight digits are the low byte however long the text is, so values wider than 16
    // bits belong here too.
    for (const std::int32_t value : {0, 1, 255, 256, 70000, 1 << 24, 2147483647})
        EXPECT_EQ(BottomByte(value, 16), value & 255) << value;
}

TEST(MdMain, HighByteValue)
{
    EXPECT_EQ(HighByteValue(0), 0);
    EXPECT_EQ(HighByteValue(1), 256);
    EXPECT_EQ(HighByteValue(255), 65280);
}

TEST(MdMain, FilterGameTextKeepsWhatTheGameTextHolds)
{
    EXPECT_EQ(FilterGameText("Dr. Andonut's"), "Dr. Andonut's");
    EXPECT_EQ(FilterGameText("Big!bat"), "Big!bat");
    EXPECT_EQ(FilterGameText("Yo_yo (x2)?"), "Yoyo (x2)?");
    EXPECT_EQ(FilterGameText(std::string(30, 'a')), std::string(30, 'a')); // never cut
    // The explicit length keeps the embedded zero byte in the input; a plain literal would end at
    // it.
    EXPECT_EQ(FilterGameText(std::string("a\0b", 3)), "ab");
}
