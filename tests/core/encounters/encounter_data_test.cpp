#include "core/encounters/encounter_data.h"

#include "core/encounters/encounter_changes.h"
#include "core/encounters/encounter_files.h"
#include "core/encounters/map_picture.h"
#include "core/transfer/table_files.h"
#include "encounter_fixture.h"
#include "test_image.h"

#include <set>

#include <gtest/gtest.h>

using namespace tervik;
using namespace tervik::encounters;
using tervik::testing::EncounterFixture;
using tervik::testing::TestImage;

namespace {

RomPosition at(std::int64_t gameOffset)
{
    return EncounterFixture::at(gameOffset);
}

using Built = EncounterFixture;

// Game offsets count from behind the first 512 bytes of the file, so these are skipped. The span
// only views the vector, which must stay alive and unchanged while the span is in use; hence the
// tests keep the bytes in a named variable.
std::span<const Byte> gameOf(const std::vector<Byte>& file)
{
    return std::span<const Byte>(file).subspan(512);
}

} // namespace

TEST(Encounters, MemberListsReadAsTheFormatSays)
{
    Built b;
    const std::vector<Byte> file = b.image.bytes();
    const std::vector<MemberList> lists = readMemberLists(gameOf(file));
    ASSERT_EQ(lists.size(), 484u);
    EXPECT_EQ(lists[0].members, (std::vector<Member>{{1, 1}}));
    EXPECT_EQ(lists[0].owned, 4); // the 27 bytes after it are left alone
    // An entry takes three bytes, a count and a two-byte enemy number, and 0xFF ends the list.
    // Four entries therefore own 4 * 3 + 1 = 13 bytes.
    EXPECT_EQ(lists[1].members, (std::vector<Member>{{2, 7}, {1, 8}, {3, 9}, {1, 230}}));
    EXPECT_EQ(lists[1].owned, 13);
    EXPECT_EQ(lists[2].members, (std::vector<Member>{{1, 5}}));
    EXPECT_TRUE(lists[2].damage.empty());
    // Damage is reported per list: a bad address or a missing end mark spoils that entry, and the
    // others still read.
    EXPECT_NE(lists[3].damage.find("outside the member lists"), std::string::npos);
    EXPECT_EQ(lists[4].damage, "(list damaged: no end mark before 0x10DFB4)");
    // The names stop at index 7, so enemies 8, 9 and 230 are shown by number. A count of one is
    // left out of the words.
    const std::vector<std::string> names = {"", "Insane Cultist", "", "", "", "",
                                            "", "Spiteful Crow"};
    EXPECT_EQ(groupWords(lists[1], names),
              "001: 2 x Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230");
}

TEST(Encounters, EncounterGroupsReadAsTheFormatSays)
{
    Built b;
    const std::vector<Byte> file = b.image.bytes();
    const std::vector<EncounterGroup> groups = readEncounterGroups(gameOf(file));
    ASSERT_EQ(groups.size(), 203u);
    EXPECT_EQ(groups[0].chance, 10);
    EXPECT_EQ(groups[0].listA, (std::vector<Weighted>{{8, 5}}));
    EXPECT_TRUE(groups[0].listB.empty());
    EXPECT_EQ(groups[1].eventFlag, 7);
    // Each pair is a weight and a battle group. The weights of a list add up to 8, here 4 + 4 in
    // list A and 8 in list B.
    EXPECT_EQ(groups[1].listA, (std::vector<Weighted>{{4, 1}, {4, 2}}));
    EXPECT_EQ(groups[1].listB, (std::vector<Weighted>{{8, 3}}));
    // Four bytes for the flag and the two chances, then three bytes for each of the three entries:
    // 4 + 9 = 13.
    EXPECT_EQ(groups[1].owned, 13);
    EXPECT_EQ(groups[2].damage, "(list damaged: its weights do not add up to 8)");
}

// Shrinking then growing back writes exactly the list's bytes; growing past the next list, a
// damaged list, an enemy out of range and weights that do not add up to 8 are refused.
TEST(Encounters, ListsChangeInPlaceWithinWhatTheyOwn)
{
    Built b;
    std::vector<Byte> file = b.image.bytes();
    std::vector<MemberList> lists = readMemberLists(gameOf(file));
    const Plan shrink = planMembers(lists, 1, {{5, 7}});
    ASSERT_TRUE(shrink.ok());
    ASSERT_EQ(shrink.step.writes.size(), 1u);
    EXPECT_EQ(shrink.step.writes[0].position, at(b.list1));
    // The enemy number is stored low byte first, and the end mark follows at once. The nine bytes
    // behind it are not rewritten.
    EXPECT_EQ(shrink.step.writes[0].bytes, (std::vector<Byte>{5, 7, 0, 0xFF}));
    // A plan changes nothing by itself; the test applies it, then reads the image again so that
    // the next plan starts from the shrunken list.
    b.image.put(shrink.step.writes[0].position, shrink.step.writes[0].bytes);
    file = b.image.bytes();
    lists = readMemberLists(gameOf(file));
    EXPECT_EQ(lists[1].owned, 13); // what it gave up is still its own
    const Plan grow = planMembers(lists, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}});
    ASSERT_TRUE(grow.ok()) << grow.refusals.front();
    EXPECT_EQ(grow.step.writes[0].bytes.size(), 13u);
    // Five entries would need 5 * 3 + 1 = 16 bytes, and the list owns 13.
    const Plan tooMany = planMembers(lists, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}});
    ASSERT_FALSE(tooMany.ok());
    EXPECT_NE(tooMany.refusals[0].find("holds at most 4 entries"), std::string::npos);
    EXPECT_FALSE(planMembers(lists, 0, {{1, 1}, {1, 2}}).ok()); // not into the 27 bytes
    EXPECT_FALSE(planMembers(lists, 4, {{1, 1}}).ok());         // damaged
    EXPECT_FALSE(planMembers(lists, 2, {{1, 231}}).ok());       // no such enemy

    const std::vector<EncounterGroup> groups = readEncounterGroups(gameOf(file));
    // A copy keeps the flag, the alternative chance and list B, so each plan below differs only in
    // the fields set here.
    EncounterGroup changed = groups[1];
    changed.listA = {{4, 1}, {3, 2}};
    const Plan seven = planEncounterGroup(groups, changed);
    ASSERT_FALSE(seven.ok());
    EXPECT_NE(seven.refusals[0].find("add up to 7, not 8"), std::string::npos);
    // The weights add up to 8, so only the size is at fault: 4 + 5 * 3 = 19 bytes with list B,
    // against 13 owned.
    changed.listA = {{2, 1}, {2, 2}, {2, 3}, {2, 4}};
    EXPECT_FALSE(planEncounterGroup(groups, changed).ok()); // more than it owns
    changed.listA = {{8, 1}};
    changed.chance = 15;
    const Plan fits = planEncounterGroup(groups, changed);
    ASSERT_TRUE(fits.ok()) << fits.refusals.front();
    // In order: flag 7 in two bytes, chance 15, alternative chance 30, then weight and battle
    // group for each entry. These lists have no end mark.
    EXPECT_EQ(fits.step.writes[0].bytes, (std::vector<Byte>{7, 0, 15, 30, 8, 1, 0, 8, 3, 0}));
}

// Group 0's list may grow back into what it gave up, never into the 27 bytes before the next
// list, which no address reaches.
TEST(Encounters, GroupZeroGrowsBackButNeverIntoTheUnreachedBytes)
{
    TestImage image;
    const std::int64_t list0 = kMemberArea;
    // List 0 takes 7 bytes, two entries and the end mark, and 27 filler bytes separate it from
    // list 1.
    const std::int64_t list1 = kMemberArea + 7 + 27;
    image.put(at(list0), {1, 1, 0, 2, 2, 0, 0xFF});
    image.put(at(list0 + 7), std::vector<Byte>(27, 0x11));
    image.put(at(list1), {1, 5, 0, 0xFF});
    for (int g = 0; g < kBattleGroupCount; ++g) {
        // Battle groups store a processor address, which is the game offset plus kCpuBase, with
        // its low byte first. Group 0 points at list 0 and all the others share list 1, so no
        // address leads to the filler.
        const auto address = static_cast<std::uint32_t>((g == 0 ? list0 : list1) + kCpuBase);
        image.put(at(kBattleGroups + g * kBattleGroupSize),
                  {static_cast<Byte>(address), static_cast<Byte>(address >> 8),
                   static_cast<Byte>(address >> 16), static_cast<Byte>(address >> 24)});
    }
    std::vector<Byte> file = image.bytes();
    std::vector<MemberList> lists = readMemberLists(gameOf(file));
    EXPECT_EQ(lists[0].owned, 7);
    const Plan shrink = planMembers(lists, 0, {{3, 9}});
    ASSERT_TRUE(shrink.ok());
    image.put(shrink.step.writes[0].position, shrink.step.writes[0].bytes);
    file = image.bytes();
    lists = readMemberLists(gameOf(file));
    // The shorter list ends after four bytes, but the three it gave up still count as its own.
    EXPECT_EQ(lists[0].owned, 7);
    const Plan back = planMembers(lists, 0, {{3, 9}, {1, 10}});
    ASSERT_TRUE(back.ok()) << back.refusals.front();
    EXPECT_EQ(back.step.writes[0].bytes, (std::vector<Byte>{3, 9, 0, 1, 10, 0, 0xFF}));
    // A third entry would need 10 bytes and run three bytes into the filler, so the limit is named
    // as 2 entries.
    const Plan past = planMembers(lists, 0, {{3, 9}, {1, 10}, {1, 11}});
    ASSERT_FALSE(past.ok());
    EXPECT_NE(past.refusals[0].find("holds at most 2 entries"), std::string::npos);
}

// Where an enemy appears, on the built image whose answer is known.
TEST(Encounters, WhereAnEnemyAppears)
{
    EncounterFixture f;
    const std::vector<Byte> file = f.image.bytes();
    const auto game = gameOf(file);
    const auto lists = readMemberLists(game);
    const auto groups = readEncounterGroups(game);
    const auto map = readMap(game);
    struct Case
    {
        int enemy;
        std::vector<int> battleGroups;
        std::vector<int> encounterGroups;
        std::vector<int> cells;
    };
    // Groups 3 and 4 are left out because their lists are damaged; every other group from 2 up
    // reads the list that holds enemy 5.
    std::vector<int> sharing; // every group that shares group 2's list
    for (int g = 2; g < kBattleGroupCount; ++g) {
        if (g != 3 && g != 4)
            sharing.push_back(g);
    }
    std::vector<int> startedByA; // encounter groups 3 to 202 start battle group 5
    for (int n = 3; n < kEncounterGroupCount; ++n)
        startedByA.push_back(n);
    // Cells are numbered row * 128 + column, so column 10 of row 20 is 2570. Enemy 5 also appears
    // through encounter group 1, whose list A starts battle group 2, and that is why its expected
    // groups begin with 1.
    const Case cases[] = {
        {7, {1}, {1}, {20 * 128 + 10, 20 * 128 + 11}},
        {230, {1}, {1}, {20 * 128 + 10, 20 * 128 + 11}},
        {5,
         sharing,
         [&] {
             std::vector<int> all = {1};
             all.insert(all.end(), startedByA.begin(), startedByA.end());
             return all;
         }(),
         {20 * 128 + 10, 20 * 128 + 11, 159 * 128 + 127}},
        {1, {0}, {}, {}}, // group 0 is started by nothing (group 4's list is damaged)
        {100, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const Appearance where = whereEnemy(map, lists, groups, c.enemy);
        std::vector<int> battleGroups;
        for (const auto& in : where.battleGroups)
            battleGroups.push_back(in.group);
        EXPECT_EQ(battleGroups, c.battleGroups) << "enemy " << c.enemy;
        EXPECT_EQ(where.encounterGroups, c.encounterGroups) << "enemy " << c.enemy;
        EXPECT_EQ(where.cells, c.cells) << "enemy " << c.enemy;
    }
    const Appearance crow = whereEnemy(map, lists, groups, 7);
    ASSERT_EQ(crow.starts.size(), 1u);
    EXPECT_EQ(crow.starts[0].list, 'A');
    EXPECT_EQ(crow.starts[0].weight, 4);
    EXPECT_EQ(crow.starts[0].chance, 20);
    // Enemy 5 is named here, so battle group 2 reads as Insane Cultist.
    const std::vector<std::string> names = {
        "", "", "", "", "", "Insane Cultist", "", "Spiteful Crow"};
    // The first two lines come from list A with its chance of 20, the last from list B with 30 and
    // the flag. Battle group 3 appears by number because its member list is damaged and has no
    // enemies to name.
    EXPECT_EQ(
        chanceLines(groups[1], lists, names),
        (std::vector<std::string>{"Spiteful Crow x2, enemy 8, enemy 9 x3, enemy 230: 4 in 8 of 20%",
                                  "Insane Cultist: 4 in 8 of 20%",
                                  "battle group 3: 8 in 8 of 30% while flag 7 is set"}));
}

// A paint writes exactly the cells whose value changes, two bytes each, and nothing when a cell
// or a group is out of range.
TEST(Encounters, MapCellsWriteExactlyThePaintedCells)
{
    EncounterFixture f;
    const std::vector<Byte> file = f.image.bytes();
    const auto game = gameOf(file);
    // Cell (10, 20) already holds group 1, so it must cause no write. Cell (5, 5) is given twice,
    // first 7 and then 8.
    const std::vector<Cell> cells = {{5, 5, 7}, {6, 5, 7}, {10, 20, 1}, {127, 159, 202}, {5, 5, 8}};
    const Plan plan = planMapCells(game, cells);
    ASSERT_TRUE(plan.ok());
    // The writes go to a copy built from the same bytes, so that comparing it with file shows
    // every byte that changed.
    TestImage painted(file);
    for (const PendingWrite& w : plan.step.writes)
        painted.put(w.position, w.bytes);
    // Each value fits its low byte, so only that byte of each painted cell differs.
    std::vector<std::int32_t> expected;
    for (const auto& [column, row] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{127, 159}})
        expected.push_back(EncounterFixture::cellPosition(column, row).value());
    EXPECT_EQ(painted.changedPositions(file, painted.bytes()), expected);
    const std::vector<Byte> after = painted.bytes();
    EXPECT_EQ(mapCell(gameOf(after), 5, 5), 8); // the last value given counts
    EXPECT_EQ(mapCell(gameOf(after), 6, 5), 7);
    EXPECT_EQ(mapCell(gameOf(after), 127, 159), 202);
    // One record for each changed cell, numbered row * 128 + column: 645, 646 and 20479.
    EXPECT_EQ(plan.step.records, (std::vector<int>{5 * 128 + 5, 5 * 128 + 6, 159 * 128 + 127}));
    // Each value is just past a limit: 128 columns, 160 rows, a negative column, and 203 groups.
    // The valid cell beside it must not be written either, because a plan is refused as a whole.
    for (const Cell& bad : {Cell{128, 0, 1}, Cell{0, 160, 1}, Cell{-1, 0, 1}, Cell{0, 0, 203}}) {
        const Plan refused = planMapCells(game, {{1, 1, 1}, bad});
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.step.writes.empty());
    }
}

// Colours: none dark, every group its own colour, the same on every call.
TEST(Encounters, EveryGroupHasAStableColourOfItsOwn)
{
    std::set<std::uint32_t> seen;
    for (int g = 0; g < kEncounterGroupCount; ++g) {
        const std::uint32_t c = groupColour(static_cast<std::uint16_t>(g));
        EXPECT_EQ(c, groupColour(static_cast<std::uint16_t>(g)));
        // insert reports false for a colour already in the set, so two groups sharing one would
        // fail here.
        EXPECT_TRUE(seen.insert(c).second) << "group " << g;
        const std::uint32_t brightest = std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF});
        // Group 0 is held below 0x40 and the other groups must reach 0xC0 in at least one channel,
        // which keeps them easy to tell from it.
        if (g == 0)
            EXPECT_LT(brightest, 0x40u);
        else
            EXPECT_GE(brightest, 0xC0u) << "group " << g;
    }
    // Every cell holds group 1, so any difference between pixels comes from the highlighting and
    // not from the groups.
    const std::vector<std::uint16_t> map(kMapColumns * kMapRows, 1);
    const std::vector<int> lit = {0};
    // At four pixels a cell, 128 by 160 cells give 512 by 640. Only cell 0 is lit; x = 5 already
    // falls in cell 1, which is dimmed.
    const MapPicture picture = drawMap(map, 4, &lit);
    EXPECT_EQ(picture.width, 512);
    EXPECT_EQ(picture.height, 640);
    EXPECT_EQ(picture.pixel(0, 0), 0xFFFFFFu);      // the highlighted cell's frame
    EXPECT_EQ(picture.pixel(1, 1), groupColour(1)); // and inside it
    EXPECT_EQ(picture.pixel(5, 1), dimmed(groupColour(1)));
}

// The encounter data in table files: an export imported again changes nothing, in JSON and in
// CSV; a changed file changes exactly what it names; a refusal plans no write.
TEST(Encounters, FilesRoundTripAndImportInPlace)
{
    EncounterFixture f;
    const auto loaded = compare::ImageSnapshot::load(f.image.path());
    ASSERT_TRUE(loaded.snapshot) << loaded.error;
    const compare::ImageSnapshot& image = *loaded.snapshot;
    const std::string json = transfer::exportJson(image, {}, transfer::encounterSets());
    const transfer::ImportPlan same = transfer::planImport(image, json, transfer::Format::Json);
    ASSERT_TRUE(same.ok()) << same.refusals.front();
    EXPECT_TRUE(same.step.writes.empty());
    for (const std::string& set : transfer::encounterSets()) {
        const std::string csv = transfer::exportSetCsv(image, set);
        for (const std::string_view key : {std::string_view(), std::string_view(set)}) {
            const transfer::ImportPlan back =
                transfer::planImport(image, csv, transfer::Format::Csv, key);
            ASSERT_TRUE(back.ok()) << set << ": " << back.refusals.front();
            EXPECT_TRUE(back.step.writes.empty()) << set;
        }
    }
    struct Case
    {
        const char* name;
        std::string file;
        transfer::Format format;
        std::vector<std::string> changes; // empty: refused
    };
    const Case cases[] = {
        {"members shrink",
         R"({"tables": {"battle_members": [{"group": 1, "members": [{"count": 4, "enemy": 7}]}]}})",
         transfer::Format::Json,
         {"battle_members 1 \"4 x Spiteful Crow\": members 2 x Spiteful Crow, enemy 8, 3 x "
          "enemy 9, enemy 230 -> 4 x Spiteful Crow"}},
        {"members past the next list",
         R"({"tables": {"battle_members": [{"group": 0, "members": [{"count": 1, "enemy": 7},
            {"count": 1, "enemy": 8}]}]}})",
         transfer::Format::Json,
         {}},
        {"enemy out of range",
         "group,position,count,enemy\n1,1,1,231\n",
         transfer::Format::Csv,
         {}},
        {"encounter chance",
         R"({"tables": {"encounter_groups": [{"number": 1, "chance": 25}]}})",
         transfer::Format::Json,
         {"encounter_groups 1: chance 20 -> 25"}},
        {"weights of 7",
         "number,event_flag,chance,alternative_chance,list,position,weight,battle_group\n"
         "1,7,20,30,A,1,4,1\n1,7,20,30,A,2,3,2\n1,7,20,30,B,1,8,3\n",
         transfer::Format::Csv,
         {}},
        {"a damaged group",
         R"({"tables": {"encounter_groups": [{"number": 2, "chance": 5}]}})",
         transfer::Format::Json,
         {}},
        {"map of 159 rows", R"({"tables": {"encounter_map": []}})", transfer::Format::Json, {}},
    };
    for (const Case& c : cases) {
        const transfer::ImportPlan plan = transfer::planImport(image, c.file, c.format);
        if (c.changes.empty()) {
            EXPECT_FALSE(plan.ok()) << c.name;
            EXPECT_TRUE(plan.step.writes.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(plan.ok()) << c.name << ": " << plan.refusals.front();
        std::vector<std::string> lines;
        for (const EncounterChange& change : plan.encounterChanges)
            lines.push_back(change.line());
        EXPECT_EQ(lines, c.changes) << c.name;
    }
    // The map in CSV: one cell changed writes its two bytes only.
    std::string map = transfer::exportSetCsv(image, kMapKey);
    map.replace(0, 1, "9"); // cell (0, 0): 2 -> 9
    const transfer::ImportPlan cell = transfer::planImport(image, map, transfer::Format::Csv);
    ASSERT_TRUE(cell.ok()) << cell.refusals.front();
    ASSERT_EQ(cell.step.writes.size(), 1u);
    EXPECT_EQ(cell.step.writes[0].position, EncounterFixture::cellPosition(0, 0));
    EXPECT_EQ(cell.step.writes[0].bytes, (std::vector<Byte>{9, 0}));
    EXPECT_EQ(cell.step.table, kMapKey);
}

namespace {

// Encounter group 4 as the game ships groups 12, 13, 14 and 156: an entry of weight 0 in each
// list (never chosen, though its list still adds up to 8), and a cell of the map holding it.
// Battle group 2 (Insane Cultist) is the weight-0 entry; battle group 1 (Spiteful Crow and
// others) the one of weight 8.
struct WithWeightZero : EncounterFixture
{
    std::int64_t groupD = encounters::kEncounterArea + 7 + 13 + 13;
    WithWeightZero()
    {
        image.put(at(groupD), {0, 0, 50, 40, 0, 2, 0, 8, 1, 0, 0, 2, 0, 8, 1, 0});
        putAddress(kEncounterPointers + 4 * 4, groupD);
        putCell(50, 60, 4);
    }
};

} // namespace

// An entry of weight 0 is read, shown and written as the game holds it; it starts no battle,
// so it counts for no enemy's appearances.
TEST(Encounters, AnEntryOfWeightZeroIsNeverChosenButIsNoDamage)
{
    WithWeightZero f;
    const std::vector<Byte> file = f.image.bytes();
    const std::vector<EncounterGroup> groups = readEncounterGroups(gameOf(file));
    const EncounterGroup& d = groups.at(4);
    EXPECT_EQ(d.damage, "");
    EXPECT_EQ(d.listA, (std::vector<Weighted>{{0, 2}, {8, 1}}));
    EXPECT_EQ(d.listB, (std::vector<Weighted>{{0, 2}, {8, 1}}));
    const std::vector<MemberList> lists = readMemberLists(gameOf(file));
    const std::vector<std::uint16_t> map = readMap(gameOf(file));
    const int cell = 60 * kMapColumns + 50;
    const Appearance crow = whereEnemy(map, lists, groups, 7);
    EXPECT_NE(std::find(crow.cells.begin(), crow.cells.end(), cell), crow.cells.end());
    const Appearance cultist = whereEnemy(map, lists, groups, 5);
    EXPECT_EQ(std::find(cultist.cells.begin(), cultist.cells.end(), cell), cultist.cells.end());
    for (const Appearance::Start& s : cultist.starts)
        EXPECT_NE(s.encounterGroup, 4) << "a weight of 0 starts no battle";
    const std::vector<std::string> lines = chanceLines(d, lists, {});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("0 in 8: never chosen"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("8 in 8 of 50%"), std::string::npos) << lines[1];
    // Unchanged, it plans in place; the game's rules for a changed one.
    const Plan same = planEncounterGroup(groups, d);
    ASSERT_TRUE(same.ok()) << same.refusals.front();
    ASSERT_EQ(same.step.writes.size(), 1u);
    EXPECT_EQ(same.step.writes[0].bytes, f.image.bytesAt(at(f.groupD), 16));
    const struct
    {
        const char* name;
        std::vector<Weighted> listA;
        const char* refusal;
    } cases[] = {
        {"a weight of 0 last, after the weights reach 8", {{8, 1}, {0, 2}}, "never read"},
        {"a weight of 9", {{9, 1}}, "from 0 to 8"},
        {"weights of 0 only", {{0, 1}}, "add up to 0"},
        {"no entry where the chance is not 0", {}, "at least one entry"},
    };
    for (const auto& c : cases) {
        EncounterGroup changed = d;
        changed.listA = c.listA;
        const Plan plan = planEncounterGroup(groups, changed);
        ASSERT_FALSE(plan.ok()) << c.name;
        EXPECT_NE(plan.refusals.front().find(c.refusal), std::string::npos)
            << c.name << ": " << plan.refusals.front();
        EXPECT_TRUE(plan.step.writes.empty());
    }
    // Out through the table files and back, as it is: no change.
    const auto loaded = compare::ImageSnapshot::load(f.image.path());
    ASSERT_TRUE(loaded.snapshot);
    for (const transfer::Format format : {transfer::Format::Json, transfer::Format::Csv}) {
        const std::string text =
            format == transfer::Format::Json
                ? transfer::exportJson(*loaded.snapshot, {}, {kEncounterGroupsKey})
                : transfer::exportSetCsv(*loaded.snapshot, kEncounterGroupsKey);
        EXPECT_NE(
            text.find(format == transfer::Format::Json ? R"("weight": 0)" : "4,0,50,40,A,1,0,2"),
            std::string::npos);
        const transfer::ImportPlan back =
            transfer::planImport(*loaded.snapshot, text, format, kEncounterGroupsKey);
        ASSERT_TRUE(back.ok()) << back.refusals.front();
        EXPECT_TRUE(back.step.writes.empty());
    }
}

// A count of 255 is the list's end mark and would end the list there; a new entry counts 1 to
// 254, a 0 the image holds stays, and a battle group keeps at least one entry.
TEST(Encounters, MemberCountsKeepTheListWhole)
{
    EncounterFixture f;
    f.image.put(at(f.list2), {0}); // as the game ships a few groups: a count of 0
    const std::vector<Byte> file = f.image.bytes();
    const std::vector<MemberList> lists = readMemberLists(gameOf(file));
    ASSERT_EQ(lists[2].members, (std::vector<Member>{{0, 5}}));
    const struct
    {
        const char* name;
        int group;
        std::vector<Member> members;
        const char* refusal; // empty: planned
    } cases[] = {
        {"a count of 255", 1, {{255, 7}}, "the list's end mark"},
        {"a new count of 0", 1, {{0, 7}}, "a count is from 1 to 254"},
        {"a count of 0 the image holds", 2, {{0, 5}}, ""},
        {"a count of 0 kept beside a new entry", 2, {{0, 5}, {2, 7}}, ""},
        {"no entry at all", 1, {}, "needs at least one enemy"},
        {"a count of 254", 1, {{254, 7}}, ""},
    };
    for (const auto& c : cases) {
        const Plan plan = planMembers(lists, c.group, c.members);
        if (!*c.refusal) {
            EXPECT_TRUE(plan.ok()) << c.name << ": " << plan.refusals.front();
            continue;
        }
        ASSERT_FALSE(plan.ok()) << c.name;
        EXPECT_NE(plan.refusals.front().find(c.refusal), std::string::npos)
            << c.name << ": " << plan.refusals.front();
        EXPECT_TRUE(plan.step.writes.empty());
    }
    // The same rules in an import, which is refused whole.
    const auto loaded = compare::ImageSnapshot::load(f.image.path());
    ASSERT_TRUE(loaded.snapshot);
    const transfer::ImportPlan plan = transfer::planImport(
        *loaded.snapshot, "group,position,count,enemy\n0,1,255,1\n", transfer::Format::Csv);
    ASSERT_FALSE(plan.ok());
    EXPECT_NE(plan.refusals.front().find("end mark"), std::string::npos) << plan.refusals.front();
}
