/*
 * Checks that game text turns into bytes and back, first one character at a time through
 * EncodeChar and DecodeChar, then as whole names through WriteName and ReadName on a ROM image.
 * The name tests share a fixture holding one image and a RomFile opened on its path: bytes put
 * through one must show up through the other. In these tests a byte without a character decodes to
 * nothing, so it vanishes from a name instead of ending it.
 */
#include "codec/ascii_control.h"

#include "test_image.h"

#include <gtest/gtest.h>

using namespace tervik;
using namespace tervik::ASCIIControl;
using tervik::testing::TestImage;

TEST(GameText, EveryMappedCharacterIsItsAsciiCodePlus0x30)
{
    EXPECT_EQ(GameCharacterMap.size(), 67u);
    for (const char c : GameCharacterMap) {
        const auto code = EncodeChar(std::string_view(&c, 1));
        ASSERT_TRUE(code.has_value()) << c;
        EXPECT_EQ(*code, c + 0x30);
        EXPECT_EQ(DecodeChar(*code), std::string(1, c));
    }
    // Literal codes pin the rule independently of the sum above: "A" is 65 + 48 = 113.
    const struct
    {
        std::string_view character;
        int code;
    } telling[] = {{" ", 80},  {"(", 88},  {")", 89},  {".", 94},  {"0", 96},  {"9", 105},
                   {"?", 111}, {"A", 113}, {"B", 114}, {"Z", 138}, {"a", 145}, {"z", 170}};
    for (const auto& t : telling)
        EXPECT_EQ(EncodeChar(t.character), t.code) << t.character;
}

TEST(GameText, BytesOutsideTheMapDecodeToNothing)
{
    // Together with the previous test, a count of 67 proves that no byte besides the mapped codes
    // yields text.
    int mapped = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string text = DecodeChar(static_cast<Byte>(b));
        if (!text.empty())
            ++mapped;
    }
    EXPECT_EQ(mapped, 67);
    // Mostly the neighbours of mapped runs, where an off-by-one would show: 95 and 106 enclose the
    // digits at 96 to 105.
    for (const int b : {0, 79, 81, 87, 90, 93, 95, 106, 110, 112, 139, 144, 171, 255})
        EXPECT_EQ(DecodeChar(static_cast<Byte>(b)), "") << b;
}

TEST(GameText, EncodeCharTakesExactlyOneMappedCharacter)
{
    for (const std::string_view text : {"", "ab", "!", "'", "-", ",", "\x7F", "\xC3"})
        EXPECT_FALSE(EncodeChar(text).has_value()) << text;
    EXPECT_NE(EncodeChar("a"), EncodeChar("A"));
}

class NameFieldTest : public ::testing::Test
{
protected:
    static constexpr RomPosition kField{1412987};

    void SetUp() override
    {
        auto opened = RomFile::open(image.path());
        ASSERT_TRUE(opened.file) << opened.error;
        rom = std::move(opened.file);
        // Sentinels on both sides of the field catch a write that strays.
        image.put(kField + -1, {0xEE});
        // The length argument 24 is the index of the last byte, so the field is 25 bytes and this
        // is the first one past it.
        image.put(kField + 25, {0xEE});
    }

    TestImage image;
    std::unique_ptr<RomFile> rom;
};

TEST_F(NameFieldTest, WriteNamePadsWithZeros)
{
    ASSERT_TRUE(WriteName(*rom, kField, 24, "Fire").ok());
    std::vector<Byte> expected = {118, 153, 162, 149};
    expected.resize(25, 0);
    EXPECT_EQ(image.bytesAt(kField, 25), expected);
    EXPECT_EQ(ReadName(*rom, kField, 24), "Fire");
    EXPECT_EQ(image.at(kField + -1), 0xEE);
    EXPECT_EQ(image.at(kField + 25), 0xEE);
}

TEST_F(NameFieldTest, WriteNameCutsLongTextsToTheField)
{
    // Bytes 0 to 24 take "a" to "y"; the rest is dropped, and a full field keeps no zero byte.
    const std::string thirty = "abcdefghijklmnopqrstuvwxyzABCD";
    ASSERT_TRUE(WriteName(*rom, kField, 24, thirty).ok());
    const std::vector<Byte> field = image.bytesAt(kField, 25);
    EXPECT_EQ(std::count(field.begin(), field.end(), 0), 0);
    EXPECT_EQ(ReadName(*rom, kField, 24), thirty.substr(0, 25));
    EXPECT_EQ(image.at(kField + 25), 0xEE);
}

TEST_F(NameFieldTest, EmptyTextFillsTheFieldWithZeros)
{
    image.putName(kField, "Something old");
    ASSERT_TRUE(WriteName(*rom, kField, 24, "").ok());
    EXPECT_EQ(image.bytesAt(kField, 25), std::vector<Byte>(25, 0));
    EXPECT_EQ(ReadName(*rom, kField, 24), "");
}

TEST_F(NameFieldTest, CharactersOutsideTheMapAreStoredAsZero)
{
    ASSERT_TRUE(WriteName(*rom, kField, 24, "Dr. Andonut's").ok());
    // The apostrophe is character 11 of the text. It keeps its place as a zero, so "s" still lands
    // at 12.
    EXPECT_EQ(image.at(kField + 11), 0);
    EXPECT_EQ(image.at(kField + 12), EncodeChar("s"));
    EXPECT_EQ(ReadName(*rom, kField, 24), "Dr. Andonuts");
}

TEST_F(NameFieldTest, ReadNameDoesNotStopAtAZeroByte)
{
    image.putName(kField, "Zap");
    image.put(kField + 4, TestImage::gameCodes("ire"));
    EXPECT_EQ(ReadName(*rom, kField, 24), "Zapire");
}

TEST_F(NameFieldTest, ReadNameReadsExactlyItsField)
{
    image.putName(kField, std::string(25, 'x'));
    image.put(kField + 25, TestImage::gameCodes("y"));
    EXPECT_EQ(ReadName(*rom, kField, 24), std::string(25, 'x'));
    // Length 0 still reads one byte, since the last index is included.
    EXPECT_EQ(ReadName(*rom, kField, 0), "x");
}
