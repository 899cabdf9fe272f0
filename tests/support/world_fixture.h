#pragma once

#include "core/world/npc_placements.h"
#include "test_image.h"

#include <cstdint>
#include <vector>

namespace tervik::testing {

// An image whose people, objects and placements have every shape the format allows, at known
// places:
// - NPCs: 10 a person, 11 an item box holding item 5 ("Bread roll"), 12 a box of $1000, 13 an
//   object, 14 a box of 0xFFFF ($65,279), 15 a box of 0x100 ($0), 16 a box of item 5 placed
//   nowhere; every other NPC type 0;
// - placements: area 0 {10 at x 16, y 32} owning 6 bytes (full); area 1 {11 at 200,100}
//   owning 10 (room for one more); area 33 {12, 13, 14} owning 14; area 2 no list (offset 0);
//   area 3 {15 at 0, 0} owning the bytes up to area 41's list; area 40 an offset outside the lists'
//   area; area 41 a count of 5 at the end of the area, where only 6 bytes are left;
// - PSI Teleport: 1 "Onett" arriving at tile (10, 10), 2 "Twoson" at tile (200, 100).
struct WorldFixture
{
    TestImage image;
    std::int64_t list0 = world::kListArea;
    std::int64_t list1 = world::kListArea + 6;
    std::int64_t list33 = world::kListArea + 6 + 10;
    std::int64_t list3 = world::kListArea + 6 + 10 + 14;
    std::int64_t list41 = world::kListAreaEnd - 6;

    WorldFixture();
    [[nodiscard]] static RomPosition at(std::int64_t gameOffset);
    // An NPC's record: its type, then (for a box) its contents word.
    void putNpc(int npc, Byte type, std::uint16_t contents = 0);
    void putOffset(int area, std::int64_t list);
    void putList(std::int64_t list, const std::vector<world::Placement>& placements,
                 int count = -1);
};

} // namespace tervik::testing
