#include "core/encounters/encounter_data.h"

#include "test_image.h"

#include <gtest/gtest.h>

using namespace tervik;
using namespace tervik::encounters;
using tervik::testing::TestImage;

namespace {

RomPosition at(std::int64_t gameOffset)
{
    return RomPosition(static_cast<std::int32_t>(513 + gameOffset));
}

void putAddress(TestImage& image, std::int64_t where, std::int64_t target)
{
    const auto address = static_cast<std::uint32_t>(target + kCpuBase);
    image.put(at(where), {static_cast<Byte>(address), static_cast<Byte>(address >> 8),
                          static_cast<Byte>(address >> 16), static_cast<Byte>(address >> 24)});
}

// Member lists of every shape: group 0 one entry and then 27 bytes no address reaches, group 1
// four entries, group 2 one entry (the others share it), group 3 an address outside the area,
// group 4 a list without its end mark at the end of the area.
struct Built
{
    TestImage image;
    std::int64_t list0 = kMemberArea;
    std::int64_t list1 = kMemberArea + 4 + 27;
    std::int64_t list2 = kMemberArea + 4 + 27 + 13;
    std::int64_t list4 = kMemberAreaEnd - 6;
    std::int64_t groupA = kEncounterArea;
    std::int64_t groupB = kEncounterArea + 7;
    std::int64_t groupC = kEncounterArea + 7 + 13;

    Built()
    {
        image.put(at(list0), {1, 1, 0, 0xFF});
        std::vector<Byte> unreached(27, 0x11);
        image.put(at(list0 + 4), unreached);
        image.put(at(list1), {2, 7, 0, 1, 8, 0, 3, 9, 0, 1, 230, 0, 0xFF});
        image.put(at(list2), {1, 5, 0, 0xFF});
        image.put(at(list4), {1, 1, 0, 1, 2, 0}); // runs into the end of the area
        for (int g = 0; g < kBattleGroupCount; ++g) {
            const std::int64_t target = g == 0 ? list0 : g == 1 ? list1 : g == 4 ? list4 : list2;
            putAddress(image, kBattleGroups + g * kBattleGroupSize,
                       g == 3 ? 0x123456 - static_cast<std::int64_t>(kCpuBase) : target);
        }
        // Encounter groups: A one list, B both lists, C weights past 8; the rest share A.
        image.put(at(groupA), {0, 0, 10, 0, 8, 5, 0});
        image.put(at(groupB), {7, 0, 20, 30, 4, 1, 0, 4, 2, 0, 8, 3, 0});
        image.put(at(groupC), {0, 0, 5, 0, 3, 1, 0, 3, 2, 0, 4, 3, 0});
        for (int n = 0; n < kEncounterGroupCount; ++n)
            putAddress(image, kEncounterPointers + 4 * n,
                       n == 1   ? groupB
                       : n == 2 ? groupC
                                : groupA);
    }
};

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
    EXPECT_EQ(lists[1].members, (std::vector<Member>{{2, 7}, {1, 8}, {3, 9}, {1, 230}}));
    EXPECT_EQ(lists[1].owned, 13);
    EXPECT_EQ(lists[2].members, (std::vector<Member>{{1, 5}}));
    EXPECT_TRUE(lists[2].damage.empty());
    EXPECT_NE(lists[3].damage.find("outside the member lists"), std::string::npos);
    EXPECT_EQ(lists[4].damage, "(list damaged: no end mark before 0x10DFB4)");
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
    EXPECT_EQ(groups[1].listA, (std::vector<Weighted>{{4, 1}, {4, 2}}));
    EXPECT_EQ(groups[1].listB, (std::vector<Weighted>{{8, 3}}));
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
    EXPECT_EQ(shrink.step.writes[0].bytes, (std::vector<Byte>{5, 7, 0, 0xFF}));
    b.image.put(shrink.step.writes[0].position, shrink.step.writes[0].bytes);
    file = b.image.bytes();
    lists = readMemberLists(gameOf(file));
    EXPECT_EQ(lists[1].owned, 13); // what it gave up is still its own
    const Plan grow = planMembers(lists, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}});
    ASSERT_TRUE(grow.ok()) << grow.refusals.front();
    EXPECT_EQ(grow.step.writes[0].bytes.size(), 13u);
    const Plan tooMany = planMembers(lists, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}});
    ASSERT_FALSE(tooMany.ok());
    EXPECT_NE(tooMany.refusals[0].find("holds at most 4 entries"), std::string::npos);
    EXPECT_FALSE(planMembers(lists, 0, {{1, 1}, {1, 2}}).ok()); // not into the 27 bytes
    EXPECT_FALSE(planMembers(lists, 4, {{1, 1}}).ok());         // damaged
    EXPECT_FALSE(planMembers(lists, 2, {{1, 231}}).ok());       // no such enemy

    const std::vector<EncounterGroup> groups = readEncounterGroups(gameOf(file));
    EncounterGroup changed = groups[1];
    changed.listA = {{4, 1}, {3, 2}};
    const Plan seven = planEncounterGroup(groups, changed);
    ASSERT_FALSE(seven.ok());
    EXPECT_NE(seven.refusals[0].find("add up to 7, not 8"), std::string::npos);
    changed.listA = {{2, 1}, {2, 2}, {2, 3}, {2, 4}};
    EXPECT_FALSE(planEncounterGroup(groups, changed).ok()); // more than it owns
    changed.listA = {{8, 1}};
    changed.chance = 15;
    const Plan fits = planEncounterGroup(groups, changed);
    ASSERT_TRUE(fits.ok()) << fits.refusals.front();
    EXPECT_EQ(fits.step.writes[0].bytes, (std::vector<Byte>{7, 0, 15, 30, 8, 1, 0, 8, 3, 0}));
}
