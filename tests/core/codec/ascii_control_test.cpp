/*
 * Checks the game text codec in both directions: single characters, whole names held in memory,
 * and names written to a ROM image. DecodeName ends at the first zero and shows a byte without a
 * character as a two-digit hex escape such as [90]; EncodeName reverses that and pads with zeros,
 * or returns an error and no bytes. NormalizeName gives the text as it would read once stored. The
 * fixture tests then confirm that WriteName and ReadName keep the same rules on the image and stay
 * inside the field.
 */
#include "core/codec/ascii_control.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace tervik;
using namespace tervik::ASCIIControl;
using tervik::testing::TestImage;

namespace {

// The characters of the game's text, by the rule: ASCII code plus 0x30, and "&" at 0x52.
const std::string kTableCharacters = " !$%'()*+,-./0123456789:;<=>?@"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz&";

// "&" is the one exception to the sum: 0x26 + 0x30 would be 0x56, but it sits at 0x52. That is the
// code the double quote (0x22) would get by the rule, and the double quote has no code.
int ruleCode(char c)
{
    return c == '&' ? 0x52 : c + 0x30;
}

} // namespace

TEST(GameText, TheTableFollowsItsRuleBothWays)
{
    // Equal sizes rule out an extra entry that the loop over kTableCharacters would never visit.
    EXPECT_EQ(GameCharacterMap().size(), kTableCharacters.size());
    // Gathers every code in use so that the loop over all 256 bytes can tell which ones must
    // decode to nothing.
    std::set<int> codes;
    for (const char c : kTableCharacters) {
        const auto code = EncodeChar(std::string_view(&c, 1));
        ASSERT_TRUE(code.has_value()) << c;
        EXPECT_EQ(*code, ruleCode(c)) << c;
        EXPECT_EQ(DecodeChar(*code), std::string(1, c));
        codes.insert(*code);
    }
    // Every other byte decodes to no character.
    for (int b = 0; b < 256; ++b) {
        if (!codes.count(b)) {
            EXPECT_EQ(DecodeChar(static_cast<Byte>(b)), "") << b;
        }
    }
    const struct
    {
        std::string_view character;
        int code;
    } telling[] = {{" ", 0x50}, {"!", 0x51}, {"&", 0x52}, {"'", 0x57}, {"-", 0x5D},
                   {"(", 88},   {".", 94},   {"0", 96},   {"?", 111},  {"A", 113},
                   {"Z", 138},  {"a", 145},  {"z", 170}};
    for (const auto& t : telling)
        EXPECT_EQ(EncodeChar(t.character), t.code) << t.character;
}

TEST(GameText, CharactersOutsideTheTableHaveNoCode)
{
    // Covers both reasons for having no code: the wrong length (nothing, or two characters) and a
    // character the table lacks. The last text is one accented letter, but two bytes in UTF-8.
    for (const std::string_view text :
         {"", "ab", "\"", "#", "[", "]", "_", "`", "~", "\x7F", "\xC3\xA9"})
        EXPECT_FALSE(EncodeChar(text).has_value()) << text;
    EXPECT_NE(EncodeChar("a"), EncodeChar("A"));
    EXPECT_FALSE(DecodeChar(0x56).size()); // "&" + 0x30 is not where "&" is stored
}

TEST(GameText, DecodeNameStopsAtTheFirstZeroAndEscapesBytesWithoutACharacter)
{
    // The escape cannot be confused with ordinary text because "[" itself has no code. In the
    // second case 0x90 would be 0x60, a backtick, by the rule; the table lacks it, so it shows as
    // [90]. Escapes are upper case and always two digits, as [01] shows.
    const struct
    {
        std::vector<Byte> field;
        std::string text;
    } cases[] = {
        {{0x73, 0x98, 0x95, 0x96, 0x57, 0xA3}, "Chef's"},
        {{0x89, 0x9F, 0x90, 0xA9, 0x9F}, "Yo[90]yo"},
        {{0x7C, 0x00, 0x91, 0x92}, "L"}, // what follows the 0 is not shown
        {{0x00, 0x91}, ""},
        {{0xAC, 0x01, 0xFF}, "[AC][01][FF]"},
        {{0x51, 0x52, 0x5D}, "!&-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeName(c.field), c.text);
    // A field with no 0 is all of its bytes.
    EXPECT_EQ(DecodeName(std::vector<Byte>(25, 0x91)), std::string(25, 'a'));
}

TEST(GameText, EncodeNameStoresCharactersAndEscapesThenZeros)
{
    // Lower-case hex digits are accepted, and each escape becomes one byte. The text therefore
    // takes 11 bytes, six for "Chef's" and five for the rest, and 14 zeros fill the field.
    const EncodedName name = EncodeName("Chef's [ac]-[90]!", 25);
    ASSERT_TRUE(name.ok()) << name.error;
    std::vector<Byte> expected = {0x73, 0x98, 0x95, 0x96, 0x57, 0xA3, 0x50, 0xAC, 0x5D, 0x90, 0x51};
    expected.resize(25, 0);
    EXPECT_EQ(name.bytes, expected);
    // 25 bytes exactly: no 0 byte.
    const EncodedName full = EncodeName(std::string(21, 'a') + "[90]bcd", 25);
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(std::count(full.bytes.begin(), full.bytes.end(), 0), 0);
}

TEST(GameText, EncodeNameRefusesWhatTheFieldCannotHold)
{
    // The errors quote what is at fault: a two-byte character is quoted whole, while a malformed
    // escape is reported as a stray "[". [00] is well formed but refused, because decoding would
    // stop there. The size counts stored bytes, not typed characters: 24 letters and two escapes
    // make 26.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"caf\xC3\xA9", "\"\xC3\xA9\" is not a character of the game's text"},
        {"a_b", "\"_\" is not a character of the game's text"},
        {"[9G]", "\"[\" is not a character of the game's text"},
        {"[90", "\"[\" is not a character of the game's text"},
        {"ab[00]c", "\"[00]\" would end the name there"},
        {std::string(26, 'a'),
         "it takes 26 bytes, more than the 25 the field holds (an escape counts as one)"},
        {std::string(24, 'a') + "[90][91]",
         "it takes 26 bytes, more than the 25 the field holds (an escape counts as one)"},
    };
    for (const auto& c : cases) {
        const EncodedName name = EncodeName(c.text, 25);
        EXPECT_FALSE(name.ok()) << c.text;
        EXPECT_EQ(name.error, c.error) << c.text;
        // A refused name leaves no partial bytes that a caller could store by mistake.
        EXPECT_TRUE(name.bytes.empty());
    }
}

TEST(GameText, EveryFieldDecodesAndEncodesBackToItsBytesUpToTheFirstZero)
{
    // The fixed seed repeats the same sequence of fields on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 4000; ++round) {
        std::vector<Byte> field(25);
        for (Byte& b : field)
            b = static_cast<Byte>(byte(random));
        // Every value at every position across the rounds, zeros included at times.
        field[static_cast<std::size_t>(round % 25)] = static_cast<Byte>(round % 256);
        const std::string text = DecodeName(field);
        const EncodedName back = EncodeName(text, 25);
        ASSERT_TRUE(back.ok()) << back.error;
        // With no zero in the field, find returns end and the whole field is expected back.
        // Otherwise the bytes after the first zero are lost in decoding and come back as zeros.
        const auto zero = std::find(field.begin(), field.end(), Byte{0});
        std::vector<Byte> expected(field.begin(), zero);
        expected.resize(25, 0);
        EXPECT_EQ(back.bytes, expected) << text;
        // Decoded text is already in the form NormalizeName produces, so normalizing it must
        // change nothing.
        EXPECT_EQ(NormalizeName(text), text);
    }
}

TEST(GameText, NormalizeNameShowsWhatAStoredTextWouldRead)
{
    EXPECT_EQ(NormalizeName("Chef's fry pan"), "Chef's fry pan");
    // 0x8F has no character, so the escape stays and only its digits change case; 0x91 is the code
    // of "a", so that escape becomes the letter.
    EXPECT_EQ(NormalizeName("Yo[8f]yo[91]"), "Yo[8F]yoa");
    EXPECT_EQ(NormalizeName("Yo_yo"), "Yoyo");
    EXPECT_EQ(NormalizeName(std::string(30, 'a')), std::string(30, 'a')); // never cut
}

class NameFieldTest : public ::testing::Test
{
protected:
    static constexpr RomPosition kField{1412987};

    // The image is changed after the file is opened, here and in the tests, so reads through rom
    // must see bytes put later. A failed ASSERT in SetUp keeps the test body from running with a
    // null rom.
    void SetUp() override
    {
        auto opened = RomFile::open(image.path());
        ASSERT_TRUE(opened.file) << opened.error;
        rom = std::move(opened.file);
        // Sentinels on both sides of the field catch a write that strays.
        image.put(kField + -1, {0xEE});
        image.put(kField + 25, {0xEE});
    }

    // Declared before rom, so it is destroyed after it and the image outlives the RomFile opened
    // on its path.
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

TEST_F(NameFieldTest, WriteNameRefusesATextItCannotStoreAndWritesNothing)
{
    // A name already in place makes a partial write visible. The three texts are too long, hold
    // "_", and hold a character beyond ASCII; each must leave all 25 bytes as they were.
    image.putName(kField, "Old");
    const std::vector<Byte> before = image.bytesAt(kField, 25);
    for (const std::string_view text :
         {"abcdefghijklmnopqrstuvwxyzABCD", "Dr_Andonut", "\xC3\xA9"}) {
        const RomStatus status = WriteName(*rom, kField, 24, text);
        EXPECT_FALSE(status.ok()) << text;
        EXPECT_EQ(image.bytesAt(kField, 25), before) << text;
    }
    EXPECT_EQ(image.at(kField + 25), 0xEE);
}

TEST_F(NameFieldTest, EmptyTextFillsTheFieldWithZeros)
{
    image.putName(kField, "Something old");
    ASSERT_TRUE(WriteName(*rom, kField, 24, "").ok());
    EXPECT_EQ(image.bytesAt(kField, 25), std::vector<Byte>(25, 0));
    EXPECT_EQ(ReadName(*rom, kField, 24), "");
}

TEST_F(NameFieldTest, ReadNameStopsAtAZeroByte)
{
    image.putName(kField, "Zap");
    // Offset 4 lies just behind the zero at offset 3, so these letters are leftovers that must not
    // be read.
    image.put(kField + 4, TestImage::gameCodes("ire"));
    EXPECT_EQ(ReadName(*rom, kField, 24), "Zap");
    image.putName(kField, "Dr. Andonut's");
    EXPECT_EQ(ReadName(*rom, kField, 24), "Dr. Andonut's");
}

TEST_F(NameFieldTest, ReadNameReadsExactlyItsField)
{
    image.putName(kField, std::string(25, 'x'));
    image.put(kField + 25, TestImage::gameCodes("y"));
    EXPECT_EQ(ReadName(*rom, kField, 24), std::string(25, 'x'));
    EXPECT_EQ(ReadName(*rom, kField, 0), "x");
}
