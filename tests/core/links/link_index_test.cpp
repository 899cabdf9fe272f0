#include "core/links/link_index.h"

#include "core/encounters/encounter_changes.h"
#include "encounter_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace tervik;
using namespace tervik::links;
using tervik::testing::EncounterFixture;

namespace {

// Sets a field of a record of the fixture's image.
void put(EncounterFixture& f, const char* table, int number, const char* field, std::uint32_t value)
{
    const tables::TableDescription& t = *tables::findTable(table);
    const tables::Field& d = t.field(field);
    std::vector<Byte> record = f.image.bytesAt(t.recordPosition(number), t.recordSize);
    d.setValue(record, value);
    f.image.put(t.recordPosition(number), record);
}

LinkIndex built(const std::vector<Byte>& file)
{
    LinkIndex index;
    index.build(LinkIndex::readerOf(std::span<const Byte>(file).subspan(512)));
    return index;
}

std::vector<std::string> words(const std::vector<Use>& uses)
{
    std::vector<std::string> out;
    for (const Use& u : uses)
        out.push_back(useWords(u, ""));
    return out;
}

// Item 5 dropped by enemies 2 and 3, sold in store 4, held in a starting inventory; battle
// action 7 used by an item, an enemy and a PSI ability; the encounter data of the fixture.
struct Linked : EncounterFixture
{
    Linked()
    {
        put(*this, "enemies", 2, "item", 5);
        put(*this, "enemies", 3, "item", 5);
        put(*this, "stores", 4, "slot_2", 5);
        put(*this, "initial_stats", 1, "items_3", 5);
        put(*this, "items", 10, "effect", 7);
        put(*this, "enemies", 4, "action_1", 7);
        put(*this, "psi_abilities", 2, "battle_action", 7);
    }
};

} // namespace

TEST(Links, EveryKindOfLinkIsFound)
{
    Linked f;
    const LinkIndex index = built(f.image.bytes());
    EXPECT_EQ(words(index.usesOf("items", 5)),
              (std::vector<std::string>{"enemies 2: item", "enemies 3: item", "stores 4: slot 2",
                                        "initial_stats 1: items 3"}));
    EXPECT_EQ(words(index.usesOf("battle_actions", 7)),
              (std::vector<std::string>{"enemies 4: action 1", "items 10: effect",
                                        "psi_abilities 2: battle action"}));
    // Enemy 7 is in battle group 1; battle group 1 is started by encounter group 1, which
    // two cells hold; battle group 2 has its backgrounds.
    EXPECT_EQ(words(index.usesOf("enemies", 7)),
              (std::vector<std::string>{"battle_members 1: members"}));
    EXPECT_EQ(
        words(index.usesOf("battle_entries", 3)),
        (std::vector<std::string>{"battle_bg_layers 3: record", "encounter_groups 1: list B"}));
    EXPECT_EQ(words(index.usesOf("encounter_groups", 1)),
              (std::vector<std::string>{"encounter_map 2570: cell", "encounter_map 2571: cell"}));
    EXPECT_EQ(index.countOf("items", 5), 4u);
    // None is no use of record 0: item 0, action 0, encounter group 0.
    EXPECT_TRUE(index.usesOf("items", 0).empty());
    EXPECT_TRUE(index.usesOf("battle_actions", 0).empty());
    EXPECT_TRUE(index.usesOf("encounter_groups", 0).empty());
    // Unused: item 5 is used, items nothing holds are not.
    const std::vector<int> unusedItems = index.unused("items");
    EXPECT_EQ(std::count(unusedItems.begin(), unusedItems.end(), 5), 0);
    EXPECT_EQ(std::count(unusedItems.begin(), unusedItems.end(), 6), 1);
    EXPECT_EQ(unusedItems.size(), 252u); // 253 items, one used
    const std::vector<int> unusedGroups = index.unused("encounter_groups");
    EXPECT_EQ(unusedGroups.front(), 4); // 1, 2 and 3 are on the map
    EXPECT_FALSE(LinkIndex::isTarget("stores"));
    EXPECT_TRUE(index.unused("stores").empty());
}

// A write that moves a use: both records' lists follow at once, and the write's undo too.
TEST(Links, AWriteMovesAUse)
{
    Linked f;
    LinkIndex index = built(f.image.bytes());
    const tables::TableDescription& enemies = *tables::findTable("enemies");
    const RomPosition at = enemies.recordPosition(2) + enemies.field("item").offset;
    f.image.put(at, {6});
    std::vector<Byte> file = f.image.bytes();
    index.update(LinkIndex::readerOf(std::span<const Byte>(file).subspan(512)), {{at, 1}});
    EXPECT_EQ(words(index.usesOf("items", 5)),
              (std::vector<std::string>{"enemies 3: item", "stores 4: slot 2",
                                        "initial_stats 1: items 3"}));
    EXPECT_EQ(words(index.usesOf("items", 6)), (std::vector<std::string>{"enemies 2: item"}));
    f.image.put(at, {5}); // undone
    file = f.image.bytes();
    index.update(LinkIndex::readerOf(std::span<const Byte>(file).subspan(512)), {{at, 1}});
    EXPECT_EQ(index.countOf("items", 5), 4u);
    EXPECT_TRUE(index.usesOf("items", 6).empty());
    // A member list changed: enemy 7 leaves battle group 1, enemy 9 stays.
    f.image.put(EncounterFixture::at(f.list1), {2, 8, 0});
    file = f.image.bytes();
    index.update(LinkIndex::readerOf(std::span<const Byte>(file).subspan(512)),
                 {{EncounterFixture::at(f.list1), 3}});
    EXPECT_TRUE(index.usesOf("enemies", 7).empty());
    EXPECT_EQ(index.countOf("enemies", 9), 1u);
}

// The index kept current through random writes agrees with one built afresh.
TEST(Links, KeptCurrentAgreesWithARebuild)
{
    Linked f;
    std::vector<Byte> file = f.image.bytes();
    LinkIndex index = built(file);
    std::mt19937 random(20261224);
    const auto& all = tables::allTables();
    for (int step = 0; step < 300; ++step) {
        RomPosition at(0);
        std::int32_t length = 1 + static_cast<std::int32_t>(random() % 6);
        switch (random() % 3) {
        case 0: { // a record of a table
            const tables::TableDescription& t = *all[random() % all.size()];
            const int number =
                t.firstNumber + static_cast<int>(random() % static_cast<unsigned>(t.count));
            at = t.recordPosition(number) +
                 static_cast<std::int32_t>(random() % static_cast<unsigned>(t.recordSize));
            break;
        }
        case 1: // the encounter lists and the battle group records
            at = EncounterFixture::at(encounters::kEncounterPointers +
                                      static_cast<std::int64_t>(random() % 0x2734));
            break;
        default: // the map
            at = EncounterFixture::at(encounters::kEncounterMap +
                                      static_cast<std::int64_t>(random() % 40960));
            length = 2;
            break;
        }
        std::vector<Byte> bytes(static_cast<std::size_t>(length));
        for (Byte& b : bytes)
            b = static_cast<Byte>(random() % 8 == 0 ? random() : random() % 12);
        f.image.put(at, bytes);
        file = f.image.bytes();
        index.update(LinkIndex::readerOf(std::span<const Byte>(file).subspan(512)), {{at, length}});
        if (step % 50 == 49) {
            ASSERT_EQ(index.all(), built(file).all()) << "after step " << step;
        }
    }
    EXPECT_EQ(index.all(), built(file).all());
}
