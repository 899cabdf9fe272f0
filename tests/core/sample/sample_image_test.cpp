/*
 * Checks the generated sample image from two sides. Handed to TestImage and opened by RomFile, it
 * must be a full-size image with a copier header whose PSI, item and enemy names decode to
 * readable text. Read directly from the byte vector, every enemy record must hold values that fit
 * the rows of the editors' lists.
 */
#include "core/sample/sample_image.h"

#include "core/codec/ascii_control.h"
#include "core/codec/md_main.h"
#include "core/data/label_tables.h"
#include "core/tables/enemies/enemy_lists.h"
#include "core/tables/enemies/enemy_pages.h"
#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_record.h"
#include "core/tables/psi/psi_names.h"
#include "test_image.h"

#include <gtest/gtest.h>

using namespace tervik;
using tervik::testing::TestImage;

TEST(SampleImage, IsAFullSizeImageWithTheTitleAndReadableNames)
{
    const std::vector<Byte> contents = sample::buildSampleImage();
    ASSERT_EQ(contents.size(), TestImage::kFullSize);
    TestImage image(contents);
    auto opened = RomFile::open(image.path());
    ASSERT_TRUE(opened.file) << opened.error;
    const RomFile& rom = *opened.file;
    EXPECT_EQ(rom.layout(), ImageLayout::CopierHeader);

    EXPECT_EQ(psi::LoadNames(rom)[1], "PSI Fire");
    // Items number from 1 and enemies from 0, so 1 and 253, and 0 and 229, are the first and last
    // records.
    EXPECT_EQ(ASCIIControl::ReadName(rom, items::namePosition(1), 24), "Franklin badge");
    EXPECT_EQ(ASCIIControl::ReadName(rom, items::namePosition(253), 24), "Carrot key");
    EXPECT_EQ(ASCIIControl::ReadName(rom, enemies::namePosition(0), 24), "Insane Cultist");
    EXPECT_EQ(ASCIIControl::ReadName(rom, enemies::namePosition(229), 24),
              mdMain::FilterGameText(SampleEnemyNames().at(229)));
}

// Every value the sample stores has a row in its list, so the editors show no "(value N)" rows.
TEST(SampleImage, EveryEnemyValueHasARow)
{
    const std::vector<Byte> contents = sample::buildSampleImage();
    const enemies::ArgListKinds kinds = enemies::BuildArgListKinds();
    // The last row of each argument list, indexed by the integer value of ArgListKind: actions,
    // PSI, enemies, items. Row 0 is "(none)", so the 230 enemies end at row 230.
    const std::size_t argumentRows[] = {319, 309, 230, 253};
    for (int e = 0; e < enemies::kEnemyCount; ++e) {
        enemies::RecordBuffer record{};
        // Positions count from 1 and include the copier header, as the vector does: position
        // 1415144 is index 1415143.
        const auto first = contents.begin() + (enemies::recordPosition(e).value() - 1);
        std::copy(first, first + enemies::kRecordSize, record.begin());
        const enemies::StatsForm stats = enemies::showStats(record);
        EXPECT_LE(stats.theFlag, 2);
        EXPECT_LE(stats.type, 2);
        EXPECT_LE(stats.item, 253);
        EXPECT_LE(stats.itemFreq, 7);
        const enemies::ActionsForm actions = enemies::showActions(record);
        for (int k = 0; k < enemies::kActionSlots; ++k) {
            // ASSERT, because the action indexes kinds on the next line and kinds has 319 entries.
            ASSERT_LT(actions.actions[k], 319);
            const auto rows = argumentRows[static_cast<int>(kinds[actions.actions[k]])];
            EXPECT_LE(static_cast<std::size_t>(actions.arguments[k]), rows) << e << " " << k;
        }
        EXPECT_LT(actions.finalAction, 319);
        EXPECT_LE(actions.order, 3);
        const enemies::GfxForm gfx = enemies::showGfx(record);
        EXPECT_LE(gfx.battleSprite, 110);
        EXPECT_LE(gfx.outsidePic, 463);
        EXPECT_LE(gfx.music, 191);
        EXPECT_LE(gfx.deathSound, 1);
    }
}
