/*
 * Builds the sample image in memory, hands it to a TestImage so that RomFile can open it by path,
 * and reads names back through the readers for PSI, items and enemies.
 */
#include "sample/sample_image.h"

#include "codec/ascii_control.h"
#include "codec/md_main.h"
#include "data/label_tables.h"
#include "editors/enemies/enemy_record.h"
#include "editors/items/item_record.h"
#include "editors/psi/psi_names.h"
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
    // Stops here on failure, because the next line dereferences the file pointer.
    ASSERT_TRUE(opened.file) << opened.error;
    const RomFile& rom = *opened.file;
    EXPECT_EQ(rom.layout(), ImageLayout::CopierHeader);

    EXPECT_EQ(psi::LoadNames(rom)[1], "PSI Fire");
    EXPECT_EQ(ASCIIControl::ReadName(rom, items::namePosition(1), 24), "Franklin badge");
    EXPECT_EQ(ASCIIControl::ReadName(rom, items::namePosition(253), 24), "Carrot key");
    EXPECT_EQ(ASCIIControl::ReadName(rom, enemies::namePosition(0), 24), "Insane Cultist");
    // The label is filtered first, since the name read back is in the game's form of the text.
    EXPECT_EQ(ASCIIControl::ReadName(rom, enemies::namePosition(229), 24),
              mdMain::FilterGameText(SampleEnemyNames().at(229)));
}
