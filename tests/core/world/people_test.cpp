#include "core/compare/image_snapshot.h"
#include "core/encounters/map_picture.h"
#include "core/links/link_index.h"
#include "core/transfer/table_files.h"
#include "core/world/npc_placements.h"
#include "core/world/people_layer.h"
#include "core/world/present_boxes.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

using namespace tervik;
using namespace tervik::world;
using tervik::testing::WorldFixture;

namespace {

std::unique_ptr<compare::ImageSnapshot> snapshotOf(const WorldFixture& f)
{
    auto loaded = compare::ImageSnapshot::load(f.image.path());
    EXPECT_TRUE(loaded.snapshot) << loaded.error;
    return std::move(loaded.snapshot);
}

std::vector<Byte> gameOf(const WorldFixture& f)
{
    std::vector<Byte> file = f.image.bytes();
    return {file.begin() + 512, file.end()};
}

// The game image with a step's writes made.
std::vector<Byte> written(std::vector<Byte> game, const WriteSet& step)
{
    for (const PendingWrite& w : step.writes)
        std::copy(w.bytes.begin(), w.bytes.end(), game.begin() + (w.position.value() - 513));
    return game;
}

// The game-image offsets at which two images differ.
std::vector<std::int64_t> differences(const std::vector<Byte>& a, const std::vector<Byte>& b)
{
    std::vector<std::int64_t> out;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k])
            out.push_back(static_cast<std::int64_t>(k));
    return out;
}

} // namespace

// Every offset is checked before it is followed: a list owns the bytes up to the next list by
// address; an area without a list owns nothing; an offset outside the lists' area and a count
// past what the list owns are damage, never read past.
TEST(People, PlacementListsAreReadWithEveryOffsetChecked)
{
    WorldFixture f;
    const std::vector<AreaList> lists = readPlacements(gameOf(f));
    ASSERT_EQ(lists.size(), static_cast<std::size_t>(kAreaCount));
    struct Case
    {
        int area;
        std::int64_t offset;
        std::int64_t owned;
        std::vector<Placement> placements;
        const char* damage; // a part of the damage words; "" for none
    };
    const Case cases[] = {
        {0, f.list0, 6, {{10, 32, 16}}, ""},
        {1, f.list1, 10, {{11, 100, 200}}, ""},
        {33, f.list33, 14, {{12, 1, 2}, {13, 3, 4}, {14, 255, 255}}, ""},
        {3, f.list3, f.list41 - f.list3, {{15, 0, 0}}, ""},
        {2, 0, 0, {}, ""},
        {40, 0, 0, {}, "outside the placement lists"},
        {41, f.list41, 6, {}, "its count 5 runs past the 6 bytes it owns"},
    };
    for (const Case& c : cases) {
        const AreaList& l = lists[static_cast<std::size_t>(c.area)];
        EXPECT_EQ(l.area, c.area);
        EXPECT_EQ(l.offset, c.offset) << "area " << c.area;
        EXPECT_EQ(l.placements, c.placements) << "area " << c.area;
        if (*c.damage == '\0') {
            EXPECT_EQ(l.owned, c.owned) << "area " << c.area;
            EXPECT_TRUE(l.damage.empty()) << "area " << c.area << ": " << l.damage;
        } else {
            EXPECT_NE(l.damage.find(c.damage), std::string::npos) << l.damage;
        }
    }
    // x and y from the area's corner, y first in the bytes; the map position from the area.
    const MapPoint at = mapPoint(33, Placement{14, 255, 255});
    EXPECT_EQ(at.x, 1 * 256 + 255);
    EXPECT_EQ(at.y, 1 * 256 + 255);
    EXPECT_EQ(areaAt(at.x, at.y), 33);
    EXPECT_EQ(whereWords(1, Placement{11, 100, 200}), "area 1, 456 x 100");
    // An image that ends inside the placement table holds none, and nothing is read.
    std::vector<Byte> short_(static_cast<std::size_t>(kPlacementTable + 100));
    EXPECT_FALSE(holdsPlacements(short_));
    EXPECT_TRUE(readPlacements(short_).empty());
}

// A list changes in place within what it owns: nothing else in the image changes, a shrink then
// a grow back gives the image again, and growing past the next list, an area without a list, a
// damaged list and an NPC past 1583 are refused with no write.
TEST(People, ListsChangeInPlaceWithinWhatTheyOwn)
{
    WorldFixture f;
    const std::vector<Byte> game = gameOf(f);
    const std::vector<AreaList> lists = readPlacements(game);

    const Plan shrink = planPlacements(lists, 33, {{13, 3, 4}});
    ASSERT_TRUE(shrink.ok()) << shrink.refusals.front();
    EXPECT_EQ(shrink.step.table, kPlacementsKey);
    EXPECT_EQ(shrink.step.records, std::vector<int>{33});
    const std::vector<Byte> shrunk = written(game, shrink.step);
    for (const std::int64_t at : differences(game, shrunk)) {
        EXPECT_GE(at, f.list33);
        EXPECT_LT(at, f.list33 + 14);
    }
    EXPECT_EQ(readPlacements(shrunk)[33].placements, (std::vector<Placement>{{13, 3, 4}}));
    const Plan back = planPlacements(readPlacements(shrunk), 33, lists[33].placements);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(written(shrunk, back.step), game);

    // One more in area 1 fits its 10 bytes; then the list is full.
    const Plan grow = planPlacements(lists, 1, {{11, 100, 200}, {12, 7, 8}});
    ASSERT_TRUE(grow.ok());
    const std::vector<Byte> grown = written(game, grow.step);
    for (const std::int64_t at : differences(game, grown)) {
        EXPECT_GE(at, f.list1);
        EXPECT_LT(at, f.list1 + 10);
    }
    EXPECT_EQ(readPlacements(grown)[33].placements, lists[33].placements);

    struct Refusal
    {
        int area;
        std::vector<Placement> placements;
        const char* words;
    };
    const Refusal refusals[] = {
        {0, {{10, 32, 16}, {11, 0, 0}}, "Area 0 holds at most 1 placement"},
        {1, {{11, 0, 0}, {12, 0, 0}, {13, 0, 0}}, "Area 1 holds at most 2 placements"},
        {2, {{10, 0, 0}}, "Area 2 has no list of its own"},
        {40, {}, "Area 40 cannot be edited"},
        {41, {}, "Area 41 cannot be edited"},
        {1, {{1584, 0, 0}}, "NPC 1584 is not one of 0 to 1583"},
        {1280, {}, "There is no area 1280"},
    };
    for (const Refusal& r : refusals) {
        const Plan plan = planPlacements(lists, r.area, r.placements);
        ASSERT_FALSE(plan.ok()) << r.words;
        EXPECT_NE(plan.refusals.front().find(r.words), std::string::npos) << plan.refusals.front();
        EXPECT_TRUE(plan.step.writes.empty()) << r.words;
    }
    // An area without a list that stays without NPCs is no change and no refusal.
    EXPECT_TRUE(planPlacements(lists, 2, {}).ok());
}

// An item box's bytes 13-14: below 0x100 an item (0 nothing), from 0x100 up money; 254 and 255
// are neither and refused; its unused bytes take any value. Another type's bytes 13-16 are the
// text address used with an item.
TEST(People, ItemBoxContentsAreAnItemOrMoney)
{
    WorldFixture f;
    const auto image = snapshotOf(f);
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    const tables::Field& contents = npcs.field("contents");
    const struct
    {
        int npc;
        const char* shown;
    } boxes[] = {{11, "Bread roll"}, {12, "$1,000"}, {14, "$65,279"}, {15, "$0"}};
    for (const auto& b : boxes) {
        const auto record = image->record(npcs, b.npc);
        EXPECT_EQ(contentsWords(static_cast<std::uint16_t>(contents.value(record)), image->names()),
                  b.shown);
        // The variant's fields for a box, item_text for the others.
        std::vector<std::string> keys;
        for (const tables::Field* field : npcs.fieldsOf(record))
            keys.push_back(field->key);
        EXPECT_NE(std::find(keys.begin(), keys.end(), "contents"), keys.end());
        EXPECT_EQ(std::find(keys.begin(), keys.end(), "item_text"), keys.end());
    }
    std::vector<std::string> personKeys;
    for (const tables::Field* field : npcs.fieldsOf(image->record(npcs, 10)))
        personKeys.push_back(field->key);
    EXPECT_NE(std::find(personKeys.begin(), personKeys.end(), "item_text"), personKeys.end());
    EXPECT_EQ(contentsWords(0, image->names()), "Nothing");

    struct Cell
    {
        const char* cell;
        std::optional<std::vector<Byte>> bytes; // 13-14 after the import; none: refused
    };
    const Cell cells[] = {
        {"5", std::vector<Byte>{5, 0}},
        {"0", std::vector<Byte>{0, 0}},
        {"$0", std::vector<Byte>{0x00, 0x01}},
        {"$65279", std::vector<Byte>{0xFF, 0xFF}},
        {"253", std::vector<Byte>{253, 0}},
        {"254", std::nullopt},
        {"255", std::nullopt},
        {"$65280", std::nullopt},
        {"$-1", std::nullopt},
    };
    for (const Cell& c : cells) {
        const std::string csv = std::string("number,contents,unused\n11,") + c.cell + ",4660\n";
        const transfer::ImportPlan plan =
            transfer::planImport(*image, csv, transfer::Format::Csv, "npc_config");
        if (!c.bytes) {
            EXPECT_FALSE(plan.ok()) << c.cell;
            EXPECT_TRUE(plan.step.writes.empty()) << c.cell;
            continue;
        }
        ASSERT_TRUE(plan.ok()) << c.cell << ": " << plan.refusals.front();
        const std::vector<Byte> after = written(image->game(), plan.step);
        const std::int64_t record = npcs.recordPosition(11).value() - 513;
        EXPECT_EQ(after[static_cast<std::size_t>(record + 13)], (*c.bytes)[0]) << c.cell;
        EXPECT_EQ(after[static_cast<std::size_t>(record + 14)], (*c.bytes)[1]) << c.cell;
        // The unused bytes take any value: 4660 is 0x1234.
        EXPECT_EQ(after[static_cast<std::size_t>(record + 15)], 0x34);
        EXPECT_EQ(after[static_cast<std::size_t>(record + 16)], 0x12);
        for (const std::int64_t at : differences(image->game(), after)) {
            EXPECT_GE(at, record + 13) << c.cell;
            EXPECT_LE(at, record + 16) << c.cell;
        }
    }
    // A person has no contents: the cell is refused, not written into its text address.
    EXPECT_FALSE(
        transfer::planImport(*image, "number,contents\n10,5\n", transfer::Format::Csv, "npc_config")
            .ok());
}

// A type changed by an import writes bytes 13-16 as they stand (or as the same import sets them)
// and says that their reading changed, in both directions.
TEST(People, ATypeChangeSaysHowBytes13To16AreReadAfter)
{
    WorldFixture f;
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    f.image.put(npcs.recordPosition(10) + 13, {0xB2, 0x00, 0x00, 0x00}); // person: text $0000B2
    const auto image = snapshotOf(f);
    struct Case
    {
        const char* csv;
        const char* note;        // a part of the one note
        std::vector<Byte> bytes; // 13-16 after
    };
    const Case cases[] = {
        {"number,type\n10,2\n",
         "10 becomes Item box: bytes 13-16, today Item Text 000000B2, will be read as Contents 178",
         {0xB2, 0x00, 0x00, 0x00}},
        {"number,type,contents\n10,2,$5\n", "as the file sets them", {0x05, 0x01, 0x00, 0x00}},
        {"number,type\n11,1\n", "11 becomes Person", {0x05, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const transfer::ImportPlan plan =
            transfer::planImport(*image, c.csv, transfer::Format::Csv, "npc_config");
        ASSERT_TRUE(plan.ok()) << c.csv << plan.refusals.front();
        ASSERT_EQ(plan.notes.size(), 1u) << c.csv;
        EXPECT_NE(plan.notes.front().find(c.note), std::string::npos) << plan.notes.front();
        const std::vector<Byte> after = written(image->game(), plan.step);
        const int npc = c.csv[std::string_view(c.csv).find('\n') + 2] == '0' ? 10 : 11;
        const auto record = static_cast<std::size_t>(npcs.recordPosition(npc).value() - 513);
        EXPECT_EQ(std::vector<Byte>(after.begin() + record + 13, after.begin() + record + 17),
                  c.bytes)
            << c.csv;
    }
    // An NPC's type stays 1 to 3.
    EXPECT_FALSE(
        transfer::planImport(*image, "number,type\n10,4\n", transfer::Format::Csv, "npc_config")
            .ok());
}

// The placements in table files: an export imported again changes nothing in both formats; a
// moved NPC writes its two bytes only; what does not fit is refused with no write.
TEST(People, PlacementFilesRoundTrip)
{
    WorldFixture f;
    const auto image = snapshotOf(f);
    const std::string csv = transfer::exportSetCsv(*image, kPlacementsKey);
    const transfer::ImportPlan same =
        transfer::planImport(*image, csv, transfer::Format::Csv, kPlacementsKey);
    ASSERT_TRUE(same.ok()) << same.refusals.front();
    EXPECT_TRUE(same.step.writes.empty());
    const std::string json = transfer::exportJson(*image, {}, {kPlacementsKey});
    const transfer::ImportPlan sameJson =
        transfer::planImport(*image, json, transfer::Format::Json);
    ASSERT_TRUE(sameJson.ok()) << sameJson.refusals.front();
    EXPECT_TRUE(sameJson.step.writes.empty());

    struct Case
    {
        const char* name;
        std::string file;
        transfer::Format format;
        std::vector<std::int64_t> changed; // game offsets; empty: refused
        const char* reason = "";           // refused: a part of the first refusal
    };
    const Case cases[] = {
        {"moved",
         R"({"tables": {"npc_placements": [{"area": 1, "placements": [{"npc": 11, "x": 201, "y": 99}]}]}})",
         transfer::Format::Json,
         {f.list1 + 4, f.list1 + 5}},
        {"grown within",
         R"({"tables": {"npc_placements": [{"area": 1, "placements": [{"npc": 11, "x": 200, "y": 100}, {"npc": 12, "x": 0, "y": 0}]}]}})",
         transfer::Format::Json,
         {f.list1, f.list1 + 6}},
        {"past the next list",
         R"({"tables": {"npc_placements": [{"area": 0, "placements": [{"npc": 10, "x": 16, "y": 32}, {"npc": 12, "x": 0, "y": 0}]}]}})",
         transfer::Format::Json,
         {},
         "holds at most 1 placement"},
        {"moved in CSV",
         "area,position,npc,x,y\n1,1,11,201,99\n",
         transfer::Format::Csv,
         {f.list1 + 4, f.list1 + 5}},
        {"no list",
         "area,position,npc,x,y\n2,1,10,0,0\n",
         transfer::Format::Csv,
         {},
         "Area 2 has no list"},
        {"x past a byte",
         "area,position,npc,x,y\n1,1,11,256,0\n",
         transfer::Format::Csv,
         {},
         "256"},
        {"npc past the table",
         "area,position,npc,x,y\n1,1,1584,0,0\n",
         transfer::Format::Csv,
         {},
         "1584"},
        {"a column of no set", "area,entry,npc,x,y\n1,1,11,0,0\n", transfer::Format::Csv, {}, ""},
    };
    for (const Case& c : cases) {
        const transfer::ImportPlan plan = transfer::planImport(*image, c.file, c.format);
        if (c.changed.empty()) {
            ASSERT_FALSE(plan.ok()) << c.name;
            EXPECT_TRUE(plan.step.writes.empty()) << c.name;
            EXPECT_NE(plan.refusals.front().find(c.reason), std::string::npos)
                << c.name << ": " << plan.refusals.front();
            continue;
        }
        ASSERT_TRUE(plan.ok()) << c.name << ": " << plan.refusals.front();
        EXPECT_EQ(differences(image->game(), written(image->game(), plan.step)), c.changed)
            << c.name;
    }
}

// The people layer: a marker at every placement's map position, of its NPC's kind and colour.
TEST(People, MarkersStandWhereTheBytesSay)
{
    WorldFixture f;
    const std::vector<Byte> game = gameOf(f);
    const std::vector<Marker> all = markers(game);
    struct Expected
    {
        int npc;
        int x;
        int y;
        NpcKind kind;
    };
    const Expected expected[] = {
        {10, 16, 32, NpcKind::Person},   {11, 456, 100, NpcKind::ItemBox},
        {15, 768, 0, NpcKind::ItemBox},  {12, 258, 257, NpcKind::ItemBox},
        {13, 260, 259, NpcKind::Object}, {14, 511, 511, NpcKind::ItemBox},
    };
    ASSERT_EQ(all.size(), std::size(expected));
    for (const Expected& e : expected) {
        const auto m =
            std::find_if(all.begin(), all.end(), [&](const Marker& k) { return k.npc == e.npc; });
        ASSERT_NE(m, all.end()) << e.npc;
        EXPECT_EQ(m->x, e.x) << e.npc;
        EXPECT_EQ(m->y, e.y) << e.npc;
        EXPECT_EQ(m->kind, e.kind) << e.npc;
    }
    // Drawn over the map at 4 pixels a cell (a cell is 64 map pixels): each marker's middle in its
    // kind's colour; a cell with no marker keeps the map's colour.
    const std::vector<std::uint16_t> map(encounters::kMapColumns * encounters::kMapRows, 0);
    encounters::MapPicture picture = encounters::drawMap(map, 4, nullptr);
    const std::uint32_t empty = picture.pixel(300, 300);
    drawMarkers(picture, all);
    for (const Marker& m : all) {
        const int px = m.x * 4 / encounters::kCellPixels;
        const int py = m.y * 4 / encounters::kCellPixels;
        if (m.kind != NpcKind::Object)
            EXPECT_EQ(picture.pixel(px, py), markerColour(m.kind)) << m.npc;
        else
            EXPECT_NE(picture.pixel(px, py), empty) << m.npc;
    }
    EXPECT_EQ(picture.pixel(300, 300), empty);
    EXPECT_NE(markerColour(NpcKind::Person), markerColour(NpcKind::ItemBox));
    EXPECT_NE(markerColour(NpcKind::ItemBox), markerColour(NpcKind::Object));
}

// Every present box with what it holds and where, near the nearest PSI Teleport destination;
// the links from boxes to items and from placements to NPCs, and where to find an item.
TEST(People, PresentBoxesAndWhereToFindAnItem)
{
    WorldFixture f;
    const auto image = snapshotOf(f);
    const std::vector<PresentBox> boxes = presentBoxes(image->game(), image->names());
    struct Expected
    {
        int npc;
        const char* holds;
        const char* where;
    };
    const Expected expected[] = {
        {11, "Bread roll", "area 1, 456 x 100, near Onett"},
        {12, "$1,000", "area 33, 258 x 257, near Onett"},
        {14, "$65,279", "area 33, 511 x 511, near Onett"},
        {15, "$0", "area 3, 768 x 0, near Onett"},
        {16, "Bread roll", "placed nowhere"},
    };
    ASSERT_EQ(boxes.size(), std::size(expected));
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        EXPECT_EQ(boxes[k].npc, expected[k].npc);
        EXPECT_EQ(boxes[k].holds, expected[k].holds) << boxes[k].npc;
        EXPECT_EQ(boxes[k].where, expected[k].where) << boxes[k].npc;
    }
    EXPECT_EQ(nearestDestination(image->game(), MapPoint{1500, 790}), "Twoson");

    links::LinkIndex index;
    index.build(links::LinkIndex::readerOf(std::span<const Byte>(image->game())));
    std::vector<int> holders;
    for (const links::Use& use : index.usesOf("items", 5))
        if (use.table == "npc_config")
            holders.push_back(use.number);
    EXPECT_EQ(holders, (std::vector<int>{11, 16}));
    EXPECT_EQ(links::whereToFindWords(index, 5), "in 2 present boxes");
    EXPECT_EQ(links::whereToFindWords(index, 6), "in no store, enemy drop or present box");
    // A box of money links to no item; an NPC's placements are its uses.
    EXPECT_TRUE(index.usesOf("items", 0).empty() ||
                std::none_of(index.usesOf("items", 0).begin(), index.usesOf("items", 0).end(),
                             [](const links::Use& u) { return u.number == 12; }));
    const std::vector<links::Use> placed = index.usesOf("npc_config", 13);
    ASSERT_EQ(placed.size(), 1u); // area 41's list is damaged: its entry is no use
    EXPECT_EQ(placed.front().table, kPlacementsKey);
    EXPECT_EQ(placed.front().number, 33);
    EXPECT_EQ(placed.front().field, "placement 2");
    // Kept current: the box's contents changed, its link follows.
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    std::vector<Byte> game = image->game();
    game[static_cast<std::size_t>(npcs.recordPosition(16).value() - 513 + 13)] = 6;
    index.update(links::LinkIndex::readerOf(std::span<const Byte>(game)),
                 {{npcs.recordPosition(16) + 13, 1}});
    EXPECT_EQ(links::whereToFindWords(index, 5), "in 1 present box");
    EXPECT_EQ(links::whereToFindWords(index, 6), "in 1 present box");
}

// Every field of People and Objects keeps its range: one value past it is refused, naming the
// record and the field, and nothing is written; the last value in range is taken.
TEST(People, EveryFieldKeepsItsRange)
{
    WorldFixture f;
    const auto image = snapshotOf(f);
    struct Case
    {
        const char* field;
        const char* last;
        const char* past;
    };
    const Case cases[] = {
        {"type", "3", "4"},
        {"sprite", "463", "464"},
        {"direction", "8", "9"},
        {"event_script", "894", "895"},
        {"event_flag", "1023", "1024"},
        {"appearance", "2", "3"},
    };
    for (const Case& c : cases) {
        const auto csv = [&c](const char* value) {
            return std::string("number,") + c.field + "\n10," + value + "\n";
        };
        const transfer::ImportPlan taken =
            transfer::planImport(*image, csv(c.last), transfer::Format::Csv, "npc_config");
        EXPECT_TRUE(taken.ok()) << c.field << ": " << (taken.ok() ? "" : taken.refusals.front());
        const transfer::ImportPlan refused =
            transfer::planImport(*image, csv(c.past), transfer::Format::Csv, "npc_config");
        ASSERT_FALSE(refused.ok()) << c.field;
        EXPECT_TRUE(refused.step.writes.empty()) << c.field;
        EXPECT_NE(refused.refusals.front().find(c.field), std::string::npos)
            << refused.refusals.front();
    }
    // One refused cell among good ones: nothing at all is written.
    const transfer::ImportPlan mixed = transfer::planImport(*image, "number,sprite\n10,5\n11,464\n",
                                                            transfer::Format::Csv, "npc_config");
    EXPECT_FALSE(mixed.ok());
    EXPECT_TRUE(mixed.step.writes.empty());
}
