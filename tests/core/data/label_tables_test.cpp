/*
 * Guards the built-in label tables against lost, added or shifted rows. Rows are looked up by
 * index, so one missing line would give every later row the wrong label. Each case pairs a table's
 * exact size with the text at one row, often the first or the last.
 */
#include "core/data/label_tables.h"

#include <gtest/gtest.h>

using namespace tervik;

TEST(LabelTables, EachTableHasItsRowsInOrder)
{
    const struct
    {
        const char* name;
        const LabelTable& rows;
        // The exact row count; where the last row is sampled, row is one less, such as 318 of 319.
        std::size_t count;
        std::size_t row;
        const char* text;
    } cases[] = {
        {"battle actions", BattleActionLabels(), 319, 0, "No effect"},
        {"battle actions", BattleActionLabels(), 319, 14, "PSI Fire 1"},
        {"battle actions", BattleActionLabels(), 319, 134, "Say \\tick-tock\\"},
        {"battle actions", BattleActionLabels(), 319, 318, "You can't use the"},
        {"item labels", ItemLabelList(), 256, 0, " Null"},
        {"item labels", ItemLabelList(), 256, 213, " Big league bat"},
        {"item labels", ItemLabelList(), 256, 253, " Carrot key"},
        {"item labels", ItemLabelList(), 256, 255, "null"},
        {"store names", StoreNameList(), 65, 0, "Onett Drugstore 1"},
        {"store names", StoreNameList(), 65, 64, "Dr. Andonut's Caveman Store"},
        {"battle sprites", BattleSpriteLabels(), 111, 0, "0   - Invisible"},
        {"battle sprites", BattleSpriteLabels(), 111, 110, "110 - Evil Eye"},
        {"outside pictures", OutsidePicLabels(), 464, 0, "Nothing                  000"},
        {"outside pictures", OutsidePicLabels(), 464, 463, "Big water ripple bottom  463"},
        {"music", MusicLabels(), 192, 4, "None"},
        {"music", MusicLabels(), 192, 191, "Giygas weakened"},
        {"sample enemies", SampleEnemyNames(), 230, 0, "Insane Cultist"},
        {"sample PSI", SamplePsiNames(), 17, 1, "PSI Fire"},
    };
    for (const auto& c : cases) {
        // Asserted before the lookup, so a table of the wrong size stops the test before one of
        // its rows is read.
        ASSERT_EQ(c.rows.size(), c.count) << c.name;
        EXPECT_EQ(c.rows.at(c.row), c.text) << c.name << " row " << c.row;
    }
}
