/*
 * Runs the npcs, refs, map, import, export, diff and undo commands on a built world image and
 * checks what a user would see: exit status, printed words, JSON, drawn pixels and the bytes left
 * in the image. Each test builds its own fixture, so none depends on what another wrote. Within
 * the import test the order matters: its undos must bring back the bytes saved at the start before
 * the exports are read back in against them.
 */
#include "core/encounters/encounter_data.h"
#include "core/world/npc_placements.h"
#include "core/world/people_layer.h"

#include "cli_run.h"
#include "png_decode.h"
#include "test_image.h"
#include "world_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace tervik;
using tervik::testing::decodePng;
using tervik::testing::Ran;
using tervik::testing::runCli;
using tervik::testing::TemporaryFolder;
using tervik::testing::WorldFixture;

// tervik-cli npcs: each NPC with its type, what a box holds and where it stands; the filters;
// the refusals with exit 2 and a message.
TEST(WorldCommands, NpcsListsThePeopleAndObjects)
{
    WorldFixture f;
    // Kept in a named string because the argument lists below hold its c_str() pointer beyond the
    // statement that fills them.
    const std::string image = f.image.path();
    const Ran all = runCli({"npcs", image.c_str()});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(
        all.out.find("11 Item box: Bread roll, sprite 0, Always (flag 0); area 1, 456 x 100\n"),
        std::string::npos)
        << all.out;
    // An NPC without a placement is still listed, so the listing cannot be built from the
    // placements alone.
    EXPECT_NE(all.out.find("16 Item box: Bread roll, sprite 0, Always (flag 0); placed nowhere\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("\n7 NPCs.\n"), std::string::npos) << all.out;

    struct Filter
    {
        std::vector<const char*> args;
        std::vector<int> npcs;
    };
    // The three types split the NPCs without overlap: 5 boxes, 1 person and 1 object make the 7
    // counted above. Two filters together narrow the list: the boxes 11, 12, 14, 15, 16 and area
    // 33's 12, 13, 14 share only 12 and 14. Area 2 shows that a filter matching nobody succeeds
    // with an empty list and is no refusal.
    const Filter filters[] = {
        {{"--type", "box"}, {11, 12, 14, 15, 16}},
        {{"--type", "person"}, {10}},
        {{"--type", "object"}, {13}},
        {{"--item", "5"}, {11, 16}},
        {{"--area", "33"}, {12, 13, 14}},
        {{"--area", "2"}, {}},
        {{"--type", "box", "--area", "33"}, {12, 14}},
    };
    for (const Filter& filter : filters) {
        std::vector<const char*> args = {"npcs", image.c_str(), "--json"};
        args.insert(args.end(), filter.args.begin(), filter.args.end());
        const Ran ran = runCli(args);
        ASSERT_EQ(ran.status, 0) << ran.err;
        std::vector<int> shown;
        const auto document = nlohmann::json::parse(ran.out);
        for (const auto& npc : document["npcs"])
            shown.push_back(npc["npc"].get<int>());
        // Vectors compare element by element, so this also requires the NPCs in ascending order,
        // each listed once.
        EXPECT_EQ(shown, filter.npcs) << filter.args[0] << " " << filter.args[1];
    }
    const auto boxes = nlohmann::json::parse(runCli({"npcs", image.c_str(), "--json"}).out);
    // The unfiltered list starts 10, 11, 12, so index 2 is NPC 12; the check of its number tells a
    // changed order apart from a wrong field.
    const auto& money = boxes["npcs"][2]; // NPC 12
    EXPECT_EQ(money["npc"], 12);
    EXPECT_EQ(money["type"], "box");
    // The sum is 1256, more than one byte can hold, so the contents must reach the JSON at full
    // width.
    EXPECT_EQ(money["contents"], 0x100 + 1000);
    EXPECT_EQ(money["placements"][0]["area"], 33);
    EXPECT_EQ(money["placements"][0]["map_x"], 258);
    EXPECT_EQ(money["placements"][0]["map_y"], 257);

    // Only the first element spells out its type: the element type of the braced list is deduced
    // from it, and bare inner braces give none.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"npcs", image.c_str(), "--area", "1280"},
          {"npcs", image.c_str(), "--type", "dog"},
          {"npcs", "no-such.smc"}}) {
        const Ran r = runCli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_FALSE(r.err.empty());
    }
    // The copier header and 0x0F6000 bytes of game: an image that ends this early must be refused
    // with a message, not listed in part. The name ends in an underscore because short is a
    // keyword.
    const tervik::testing::TestImage short_(tervik::testing::TestImage::Kind::CopierHeader,
                                            512 + 0x0F6000);
    const Ran ends = runCli({"npcs", short_.path().c_str()});
    EXPECT_EQ(ends.status, 2);
    EXPECT_FALSE(ends.err.empty());
}

// refs: an item's boxes, an NPC's placements.
TEST(WorldCommands, RefsNameTheBoxesAndThePlacements)
{
    WorldFixture f;
    const Ran item = runCli({"refs", f.image.path().c_str(), "items", "5"});
    ASSERT_EQ(item.status, 0) << item.err;
    EXPECT_NE(item.out.find("npc_config 11"), std::string::npos) << item.out;
    EXPECT_NE(item.out.find("npc_config 16"), std::string::npos) << item.out;
    // These are the two boxes that npcs lists for --item 5; box 16 counts as a use although it is
    // placed nowhere.
    EXPECT_NE(item.out.find("2 uses\n"), std::string::npos) << item.out;
    const Ran npc = runCli({"refs", f.image.path().c_str(), "npc_config", "13"});
    ASSERT_EQ(npc.status, 0) << npc.err;
    EXPECT_NE(npc.out.find("npc_placements 33"), std::string::npos) << npc.out;
    EXPECT_NE(npc.out.find("placement 2"), std::string::npos) << npc.out;
    // The newline directly after the word pins the singular, since "1 uses" would not match.
    EXPECT_NE(npc.out.find("1 use\n"), std::string::npos) << npc.out;
}

// map --npcs: the markers drawn where the bytes place them, over the cells.
TEST(WorldCommands, TheMapDrawsThePeople)
{
    WorldFixture f;
    TemporaryFolder folder;
    const std::string plain = folder.path() + "/plain.png";
    const std::string people = folder.path() + "/people.png";
    ASSERT_EQ(runCli({"map", f.image.path().c_str(), "--output", plain.c_str()}).status, 0);
    const Ran ran = runCli({"map", f.image.path().c_str(), "--output", people.c_str(), "--npcs"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto a = decodePng(plain);
    const auto b = decodePng(people);
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_EQ(a.width, b.width);
    // The markers are read from the game's bytes without the copier header; with those 512 bytes
    // left on, the offsets would be shifted. Only this copy is cut, not the fixture's image.
    std::vector<Byte> game = f.image.bytes();
    game.erase(game.begin(), game.begin() + 512);
    for (const world::Marker& m : world::markers(game)) {
        // Turns map pixels into picture pixels, with 4 to a cell. Multiplying first keeps the
        // place inside the cell: a marker two and a half cells in lands at 10, while dividing
        // first would give 8.
        const int x = m.x * 4 / encounters::kCellPixels;
        const int y = m.y * 4 / encounters::kCellPixels;
        if (m.kind != world::NpcKind::Object) {
            EXPECT_EQ(b.pixel(x, y), world::markerColour(m.kind)) << m.npc;
        }
        // Without this, a cell that already had the marker's colour would let the check above pass
        // with nothing drawn. It holds for objects too, whose colour in the second picture is not
        // checked.
        EXPECT_NE(a.pixel(x, y), world::markerColour(m.kind)) << m.npc;
    }
    // Far from every marker the two pictures agree.
    EXPECT_EQ(a.pixel(400, 600), b.pixel(400, 600));
}

// The people and objects through export, import, diff and undo: a type change says how bytes
// 13-16 are read after; an import writes one step that undo takes back whole.
TEST(WorldCommands, ImportNotesDiffAndUndo)
{
    WorldFixture f;
    const std::vector<Byte> before = f.image.bytes();
    TemporaryFolder folder;
    const std::string csv = folder.path() + "/npcs.csv";
    {
        // The block ends the stream's life, so the text is flushed to the file before the import
        // opens it.
        std::ofstream out(csv);
        out << "number,type\n10,2\n";
    }
    const Ran import =
        runCli({"import", f.image.path().c_str(), csv.c_str(), "--table", "npc_config"});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.out.find("note: People and Objects 10 becomes Item box"), std::string::npos)
        << import.out;
    // The diff needs two files and the fixture's image has already changed, so the saved bytes
    // become a second image. Both diffs below are taken against it.
    const tervik::testing::TestImage reference(before);
    const Ran diff = runCli({"diff", reference.path().c_str(), f.image.path().c_str()});
    // A status of 1 is the expected answer for two images that differ, not a failure of the
    // command.
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.out.find("npc_config 10"), std::string::npos) << diff.out;

    const std::string placements = folder.path() + "/placements.json";
    {
        std::ofstream out(placements);
        out << R"({"tables": {"npc_placements": [{"area": 33, "placements": [{"npc": 13, "x": 4, "y": 3}]}]}})";
    }
    // The JSON names its table inside the file, so --table is not given here.
    const Ran moved = runCli({"import", f.image.path().c_str(), placements.c_str()});
    ASSERT_EQ(moved.status, 0) << moved.err;
    const Ran changed = runCli({"diff", reference.path().c_str(), f.image.path().c_str()});
    EXPECT_NE(changed.out.find("npc_placements"), std::string::npos) << changed.out;
    // Two imports wrote one step each, so it takes two undos to reach the saved bytes; a step left
    // over would fail the comparison that follows.
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(runCli({"undo", f.image.path().c_str()}).status, 0);
    EXPECT_EQ(f.image.bytes(), before);
    // The exports, read back in, are no change: every table in JSON, each in CSV.
    for (const char* table : {"", "npc_config", "npc_placements"}) {
        // Neither command gets a format option, so the extension is the only place that names the
        // format: npc_config goes to npc_config.csv, all tables together to all.json.
        const std::string file =
            folder.path() + "/" + (*table ? table : "all") + (*table ? ".csv" : ".json");
        std::vector<const char*> args = {"export", f.image.path().c_str(), "--output",
                                         file.c_str()};
        std::vector<const char*> back = {"import", f.image.path().c_str(), file.c_str()};
        if (*table) {
            args.insert(args.end(), {"--table", table});
            back.insert(back.end(), {"--table", table});
        }
        const Ran exported = runCli(args);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const Ran again = runCli(back);
        EXPECT_EQ(again.status, 0) << table << again.err;
        EXPECT_NE(again.out.find("No change"), std::string::npos) << table << again.out;
    }
    // Compares the bytes as well, so that "No change" is shown to be true and not merely printed.
    EXPECT_EQ(f.image.bytes(), before);
}
