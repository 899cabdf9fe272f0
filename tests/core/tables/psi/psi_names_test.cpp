/*
 * Checks how the PSI names are read from an image file, compared with edited texts and written
 * back. SetUp gives the entries known names and opens the image; a test then loads the texts,
 * edits a copy and hands both to CheckNames or ApplyNames, which act on the entries that differ.
 * Results are checked in the image's own bytes, so a write to an entry nobody edited would show.
 */
#include "core/tables/psi/psi_names.h"

#include "test_image.h"

#include <gtest/gtest.h>

using namespace tervik;
using tervik::testing::TestImage;

class PsiNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < psi::kEntryCount; ++i)
            image.putName(psi::entryPosition(i), "Name" + std::string(1, char('A' + i)));
        auto opened = RomFile::open(image.path());
        ASSERT_TRUE(opened.file) << opened.error;
        rom = std::move(opened.file);
    }

    // rom is opened on image's file, so it is declared second and destroyed first.
    TestImage image;
    std::unique_ptr<RomFile> rom;
};

TEST_F(PsiNamesTest, TableLiesWhereTheGameKeepsIt)
{
    EXPECT_EQ(psi::entryPosition(0).value(), 1412987);
    // Entries lie 25 bytes apart: 1412987 + 16 * 25 = 1413387.
    EXPECT_EQ(psi::entryPosition(16).value(), 1413387);
    EXPECT_EQ(psi::entryPosition(16).value() + psi::kEntrySize - 1, 1413411);
}

TEST_F(PsiNamesTest, ApplyWritesOnlyTheEntriesThatChanged)
{
    psi::PsiNameTexts shown = psi::LoadNames(*rom);
    EXPECT_EQ(shown[3], "NameD");
    psi::PsiNameTexts typed = shown;
    typed[3] = "Zap";
    typed[16] = std::string(25, 'q');
    const std::vector<Byte> before = image.bytes();

    ASSERT_TRUE(psi::CheckNames(shown, typed).empty());
    ASSERT_TRUE(psi::ApplyNames(*rom, shown, typed).ok());

    // "NameD" becomes "Zap": the "a" stays; "N", "m", "e" and "D" change. Entry 16 takes 25 "q"s.
    const std::int32_t entry3 = psi::entryPosition(3).value();
    // Offsets 3 and 4 change because the shorter name also clears the old letters behind it.
    std::vector<std::int32_t> expected = {entry3, entry3 + 2, entry3 + 3, entry3 + 4};
    for (std::int32_t p = psi::entryPosition(16).value(); p <= 1413411; ++p)
        expected.push_back(p);
    EXPECT_EQ(image.changedPositions(before, image.bytes()), expected);
    EXPECT_EQ(shown, typed); // what was applied counts as shown
    EXPECT_EQ(psi::LoadNames(*rom)[3], "Zap");
    EXPECT_EQ(psi::LoadNames(*rom)[16], std::string(25, 'q'));
}

TEST_F(PsiNamesTest, CheckNamesRefusesChangedEntriesTheGameTextCannotHold)
{
    psi::PsiNameTexts shown = psi::LoadNames(*rom);
    psi::PsiNameTexts typed = shown;
    typed[2] = std::string(26, 'q');
    typed[9] = "Caf\xC3\xA9";
    const std::vector<FieldError> errors = psi::CheckNames(shown, typed);
    ASSERT_EQ(errors.size(), 2u);
    // The control's name counts entries from 0, the label from 1.
    EXPECT_EQ(errors[0].control, "txtNames_2");
    EXPECT_EQ(errors[0].label, "PSI name 3");
    EXPECT_EQ(errors[1].control, "txtNames_9");
    EXPECT_EQ(errors[1].rule, "\"\xC3\xA9\" is not a character of the game's text");
}

TEST_F(PsiNamesTest, AnUntouchedEntryKeepsItsBytesLeftoversIncluded)
{
    // "Zap", a byte without a character, a 0, and the leftover letters of an older name.
    std::vector<Byte> entry = TestImage::gameCodes("Zap_ire");
    entry.push_back(0);
    const std::vector<Byte> leftover = TestImage::gameCodes("old");
    entry.insert(entry.end(), leftover.begin(), leftover.end());
    // 7 codes, a 0 and 3 codes make 11 bytes; 14 zeros fill the entry.
    entry.resize(25, 0);
    image.put(psi::entryPosition(5), entry);

    psi::PsiNameTexts shown = psi::LoadNames(*rom);
    EXPECT_EQ(shown[5], "Zap[8F]ire");
    psi::PsiNameTexts typed = shown;
    typed[0] = "Psi";
    ASSERT_TRUE(psi::ApplyNames(*rom, shown, typed).ok());
    // Rebuilding the entry from its shown text, which stops at the 0, would lose "old".
    EXPECT_EQ(image.bytesAt(psi::entryPosition(5), 25), entry);
}
