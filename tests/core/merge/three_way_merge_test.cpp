#include "core/encounters/encounter_changes.h"
#include "core/image/checksum.h"
#include "core/image/image_facts.h"
#include "core/merge/merge_inputs.h"
#include "core/merge/three_way_merge.h"
#include "core/tables/field.h"
#include "encounter_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace tervik;
using namespace tervik::merge;
using namespace tervik::testing;

namespace {

// Game-image offsets of a few fields, from their descriptions.
std::int64_t fieldAt(const char* table, int number, const char* field)
{
    const tables::TableDescription& t = *tables::findTable(table);
    return t.recordPosition(number).value() - 513 + t.field(field).offset;
}

// The three images of a merge, made from one fixture: base as it is, ours and theirs changed
// by the test.
struct Three
{
    EncounterFixture fixture;
    Side base;
    Side ours;
    Side theirs;

    Three()
    {
        const std::vector<Byte> file = fixture.image.bytes();
        base.header.assign(file.begin(), file.begin() + 512);
        base.game.assign(file.begin() + 512, file.end());
        base.path = "base.smc";
        ours = base;
        ours.path = "ours.smc";
        theirs = base;
        theirs.path = "theirs.smc";
    }
    static void put(Side& side, std::int64_t at, std::initializer_list<Byte> bytes)
    {
        std::copy(bytes.begin(), bytes.end(), side.game.begin() + at);
    }
};

bool checksumRight(const std::vector<Byte>& game)
{
    return computeChecksum(game, countingHeaderOffset(game)) == storedChecksum(game);
}

// An offset no table, list or cell covers: the bytes there are runs.
constexpr std::int64_t kFree = 0x2F0000;

} // namespace

// Different tables and different fields of one record combine; the same change on both sides
// is taken once; the result holds exactly those bytes and the right checksum.
TEST(Merge, DisjointChangesCombineAndTheSameChangeIsTakenOnce)
{
    Three m;
    const std::int64_t hp = fieldAt("enemies", 5, "hp");
    const std::int64_t exp = fieldAt("enemies", 5, "exp");
    const std::int64_t cost = fieldAt("items", 3, "cost");
    const std::int64_t pp = fieldAt("battle_actions", 10, "pp_cost");
    Three::put(m.ours, hp, {0x2C, 0x01});     // ours: enemy 5's HP 300
    Three::put(m.theirs, exp, {0x10, 0x27});  // theirs: its experience 10,000
    Three::put(m.theirs, cost, {0x64, 0x00}); // and item 3's cost
    Three::put(m.ours, pp, {9});              // both: the same PP cost
    Three::put(m.theirs, pp, {9});
    Three::put(m.ours, kFree, {1, 2, 3}); // a run of ours outside every table
    const Result r = merge::merge(m.base, m.ours, m.theirs);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.conflicts.empty());
    EXPECT_EQ(r.combinedRecords, 1); // enemy 5: HP from ours, experience from theirs
    const std::vector<Byte> game = finished(r);
    std::vector<Byte> expected = m.base.game;
    for (const auto& [at, bytes] :
         std::vector<std::pair<std::int64_t, std::vector<Byte>>>{{hp, {0x2C, 0x01}},
                                                                 {exp, {0x10, 0x27}},
                                                                 {cost, {0x64, 0x00}},
                                                                 {pp, {9}},
                                                                 {kFree, {1, 2, 3}}})
        std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
    const std::int64_t sums = checksumOffset(expected);
    ASSERT_EQ(game.size(), expected.size());
    for (std::size_t k = 0; k < game.size(); ++k) {
        if (static_cast<std::int64_t>(k) >= sums && static_cast<std::int64_t>(k) < sums + 4)
            continue;
        ASSERT_EQ(game[k], expected[k]) << "game-image offset " << k;
    }
    EXPECT_TRUE(checksumRight(game));
    EXPECT_EQ(summaryLine(r), "merged: 1 field in 1 record of 1 table from ours, 2 fields in 2 "
                              "records from theirs, 1 record combined from both, 1 run of bytes "
                              "from ours, 0 from theirs; 0 conflicts");
    std::map<std::string, TableCount> counts;
    for (const TableCount& c : r.counts)
        counts[c.table] = c;
    EXPECT_EQ(counts["enemies"].ours, 1);
    EXPECT_EQ(counts["enemies"].theirs, 1);
    EXPECT_EQ(counts["battle_actions"].same, 1);
    EXPECT_EQ(counts["items"].theirs, 1);
    EXPECT_EQ(counts["bytes"].ours, 1);
}

// Nothing changed on either side: nothing merged, not even the checksum.
TEST(Merge, NothingChangedWritesNothing)
{
    Three m;
    const Result r = merge::merge(m.base, m.ours, m.theirs);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.conflicts.empty());
    EXPECT_TRUE(r.counts.empty());
    EXPECT_EQ(finished(r), m.base.game);
}

// Every kind of conflict, named in the words of diff; each side's choice writes that side's bytes
// over the whole unit.
TEST(Merge, EveryKindOfConflictIsNamedAndSettledEitherWay)
{
    Three m;
    const std::int64_t hp = fieldAt("enemies", 7, "hp");
    Three::put(m.ours, hp, {90, 0});
    Three::put(m.theirs, hp, {120, 0});
    Three::put(m.ours, m.fixture.list1, {3}); // group 1's first entry: 3 x Spiteful Crow
    Three::put(m.theirs, m.fixture.list1, {4});
    Three::put(m.ours, m.fixture.groupB + 2, {25}); // encounter group 1's chance
    Three::put(m.theirs, m.fixture.groupB + 2, {30});
    const std::int64_t cell = encounters::kEncounterMap + 2 * (12 * 128 + 37);
    Three::put(m.ours, cell, {7, 0});
    Three::put(m.theirs, cell, {9, 0});
    Three::put(m.ours, kFree, {1, 1, 1, 1});
    Three::put(m.theirs, kFree + 2, {2, 2, 2, 2});
    Three::put(m.ours, 0xFFC5, {'X'}); // a byte of the internal header's title
    Three::put(m.theirs, 0xFFC5, {'Y'});
    Result r = merge::merge(m.base, m.ours, m.theirs);
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<std::string> lines;
    for (const Conflict& c : r.conflicts)
        lines.push_back(c.line());
    const std::string name = r.conflicts.empty() ? "" : r.conflicts.front().name;
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "enemies 7 \"" + name + "\": hp: base " +
                             std::to_string(m.base.game[static_cast<std::size_t>(hp)]) +
                             ", ours 90, theirs 120",
                         "battle_members 1: base 2 x Spiteful Crow, enemy 8, 3 x enemy 9, enemy "
                         "230, ours 3 x Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230, theirs 4 "
                         "x Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230",
                         "encounter_groups 1: base chance 20% (4/8 group 1, 4/8 group 2), flag 7 "
                         "chance 30% (8/8 group 3), ours chance 25% (4/8 group 1, 4/8 group 2), "
                         "flag 7 chance 30% (8/8 group 3), theirs chance 30% (4/8 group 1, 4/8 "
                         "group 2), flag 7 chance 30% (8/8 group 3)",
                         "encounter_map 37,12: base 0, ours 7, theirs 9",
                         "bytes 0x00FFC5-0x00FFC5: both changed (ours 1 byte, theirs 1)",
                         "bytes 0x2F0000-0x2F0005: both changed (ours 4 bytes, theirs 4)"}));
    EXPECT_EQ(r.openConflicts(), 6u);
    for (const Take take : {Take::Ours, Take::Theirs, Take::Base}) {
        for (Conflict& c : r.conflicts)
            c.take.reset();
        preferAll(r, take);
        const std::vector<Byte> game = finished(r);
        const Side& side = take == Take::Ours ? m.ours : take == Take::Theirs ? m.theirs : m.base;
        for (const Conflict& c : r.conflicts)
            EXPECT_TRUE(std::equal(game.begin() + c.first, game.begin() + c.end,
                                   side.game.begin() + c.first))
                << c.line() << " taking " << takeWord(take);
        // Taking BASE everywhere merges nothing: the image stays BASE, checksum and all.
        if (take == Take::Base)
            EXPECT_EQ(game, m.base.game);
        else
            EXPECT_TRUE(checksumRight(game));
    }
}

// Sizes: one side expanded takes its expanded part; both expanded alike compare the new part
// between themselves; different sizes, or a side smaller than BASE, are refused.
TEST(Merge, SizesGrowFromBase)
{
    constexpr std::size_t kMiB = 1024 * 1024;
    for (const std::size_t size : {4 * kMiB, 6 * kMiB}) {
        SCOPED_TRACE(size);
        Three m;
        m.ours.game.resize(size, 0);
        m.ours.game[3 * kMiB + 5] = 0xAB;
        Three::put(m.theirs, fieldAt("items", 2, "cost"), {1, 2});
        Result r = merge::merge(m.base, m.ours, m.theirs);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.conflicts.empty());
        EXPECT_EQ(r.size, static_cast<std::int64_t>(size));
        const std::vector<Byte> game = finished(r);
        ASSERT_EQ(game.size(), size);
        EXPECT_EQ(game[3 * kMiB + 5], 0xAB);
        EXPECT_EQ(game[static_cast<std::size_t>(fieldAt("items", 2, "cost"))], 1);

        // Both expanded to the same size: the new part is theirs against ours.
        m.theirs.game.resize(size, 0);
        m.theirs.game[3 * kMiB + 5] = 0xAB;   // the same
        m.theirs.game[3 * kMiB + 100] = 0x11; // only theirs: a conflict, BASE has none of it
        r = merge::merge(m.base, m.ours, m.theirs);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.conflicts.size(), 1u);
        EXPECT_EQ(r.conflicts[0].first, static_cast<std::int64_t>(3 * kMiB + 100));
        preferAll(r, Take::Theirs);
        EXPECT_EQ(finished(r)[3 * kMiB + 100], 0x11);
    }
    Three m;
    m.ours.game.resize(4 * kMiB, 0);
    m.theirs.game.resize(6 * kMiB, 0);
    EXPECT_EQ(merge::merge(m.base, m.ours, m.theirs).error,
              "both are expanded, to different sizes (ours to 4 MiB, theirs to 6 MiB): they "
              "cannot be merged");
    Three small;
    small.theirs.game.resize(2 * kMiB);
    EXPECT_NE(merge::merge(small.base, small.ours, small.theirs).error.find("smaller than BASE"),
              std::string::npos);
}

// A resolve file settles the conflicts it names, by side or by a value in the form export
// writes; an entry that names no conflict, or a value the field refuses, settles nothing.
TEST(Merge, AResolveFileSettlesWhatItNames)
{
    Three m;
    const std::int64_t hp = fieldAt("enemies", 7, "hp");
    const std::int64_t item = fieldAt("enemies", 7, "item");
    Three::put(m.ours, hp, {90, 0});
    Three::put(m.theirs, hp, {120, 0});
    Three::put(m.ours, item, {4});
    Three::put(m.theirs, item, {5});
    const std::int64_t cell = encounters::kEncounterMap + 2 * (12 * 128 + 37);
    Three::put(m.ours, cell, {7, 0});
    Three::put(m.theirs, cell, {9, 0});
    Three::put(m.ours, kFree, {1});
    Three::put(m.theirs, kFree, {2});
    const auto fresh = [&] { return merge::merge(m.base, m.ours, m.theirs); };
    ASSERT_EQ(fresh().conflicts.size(), 4u);

    struct Case
    {
        const char* name;
        const char* file;
        std::size_t refusals;
        std::size_t open;
    };
    for (const Case& c : {
             Case{"sides", R"({"resolve": [{"table": "enemies", "number": 7, "field": "hp",
                 "take": "theirs"}, {"table": "encounter_map", "cell": [37, 12], "take": "ours"},
                 {"bytes": "0x2F0000-0x2F0000", "take": "base"}]})",
                  0, 1},
             Case{"a value", R"({"resolve": [{"table": "enemies", "number": 7, "field": "hp",
                 "take": 200}, {"table": "encounter_map", "cell": [37, 12], "take": 3}]})",
                  0, 2},
             Case{"a stale entry", R"({"resolve": [{"table": "enemies", "number": 8, "field":
                 "hp", "take": "ours"}, {"table": "enemies", "number": 7, "field": "hp", "take":
                 "ours"}]})",
                  1, 4},
             Case{"a refused value", R"({"resolve": [{"table": "enemies", "number": 7, "field":
                 "hp", "take": 70000}]})",
                  1, 4},
             Case{"a side that is no side", R"({"resolve": [{"bytes": "0x2F0000-0x2F0000",
                 "take": "mine"}]})",
                  1, 4},
             Case{"not JSON", "{resolve", 1, 4},
             Case{"no list", R"({"settle": []})", 1, 4},
         }) {
        SCOPED_TRACE(c.name);
        Result r = fresh();
        const std::vector<std::string> refusals = applyResolveFile(r, c.file);
        EXPECT_EQ(refusals.size(), c.refusals);
        EXPECT_EQ(r.openConflicts(), c.open);
    }
    // The values land.
    Result r = fresh();
    ASSERT_TRUE(applyResolveFile(r, R"({"resolve": [{"table": "enemies", "number": 7, "field":
        "hp", "take": 200}, {"table": "encounter_map", "cell": [37, 12], "take": 3}]})")
                    .empty());
    preferAll(r, Take::Ours);
    const std::vector<Byte> game = finished(r);
    EXPECT_EQ(game[static_cast<std::size_t>(hp)], 200);
    EXPECT_EQ(game[static_cast<std::size_t>(cell)], 3);
    EXPECT_EQ(game[static_cast<std::size_t>(item)], 4); // ours, by --prefer
}
