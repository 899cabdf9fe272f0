/*
 * Writes a small, known world into a test image: NPC records, an offset table, placement lists and
 * teleport destinations. The constructor lays it all out through the put methods, and a test can
 * call them again to change the image. Game offsets go through at(), while table records get their
 * position from the table descriptions. Two-byte values are stored low byte first.
 */
#include "world_fixture.h"

#include "core/tables/field.h"
#include "core/tables/items/item_record.h"

namespace tervik::testing {

// Game offset 0 becomes position 513, just past a 512-byte header, because positions count from 1.
RomPosition WorldFixture::at(std::int64_t gameOffset)
{
    return RomPosition(static_cast<std::int32_t>(513 + gameOffset));
}

void WorldFixture::putNpc(int npc, Byte type, std::uint16_t contents)
{
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    const RomPosition record = npcs.recordPosition(npc);
    image.put(record, {type});
    image.put(record + 13, {static_cast<Byte>(contents & 0xFF), static_cast<Byte>(contents >> 8)});
}

// The table holds 16 bits per area, so only the distance from world::kListBank is stored.
void WorldFixture::putOffset(int area, std::int64_t list)
{
    const auto value = static_cast<std::uint16_t>(list - world::kListBank);
    image.put(at(world::kPlacementTable + 2 * area),
              {static_cast<Byte>(value & 0xFF), static_cast<Byte>(value >> 8)});
}

// A negative count stands for the real number of placements; any other count is written as given,
// even when it does not match. Each entry stores y before x.
void WorldFixture::putList(std::int64_t list, const std::vector<world::Placement>& placements,
                           int count)
{
    const auto n = static_cast<std::uint16_t>(count < 0 ? placements.size() : count);
    image.put(at(list), {static_cast<Byte>(n & 0xFF), static_cast<Byte>(n >> 8)});
    std::int64_t entry = list + 2;
    for (const world::Placement& p : placements) {
        image.put(at(entry),
                  {static_cast<Byte>(p.npc & 0xFF), static_cast<Byte>(p.npc >> 8), p.y, p.x});
        entry += world::kEntrySize;
    }
}

WorldFixture::WorldFixture()
{
    image.putName(items::namePosition(5), "Bread roll");
    putNpc(10, 1);
    putNpc(11, 2, 5);
    putNpc(12, 2, 0x100 + 1000);
    putNpc(13, 3);
    putNpc(14, 2, 0xFFFF);
    putNpc(15, 2, 0x100);
    putNpc(16, 2, 5);
    putOffset(0, list0);
    putList(list0, {{10, 32, 16}});
    putOffset(1, list1);
    putList(list1, {{11, 100, 200}});
    putOffset(33, list33);
    putList(list33, {{12, 1, 2}, {13, 3, 4}, {14, 255, 255}});
    putOffset(3, list3);
    putList(list3, {{15, 0, 0}});
    image.put(at(world::kPlacementTable + 2 * 40), {0x00, 0x10}); // 0x0F1000: before the lists
    putOffset(41, list41);
    // The count of 5 claims 2 + 5 * 4 = 22 bytes, though one entry is written.
    putList(list41, {{13, 9, 9}}, 5);
    const tables::TableDescription& teleport = *tables::findTable("psi_teleport");
    const auto destination = [&](int n, const char* name, std::uint16_t x, std::uint16_t y) {
        image.putName(teleport.recordPosition(n), name);
        image.put(teleport.recordPosition(n) + 27,
                  {static_cast<Byte>(x & 0xFF), static_cast<Byte>(x >> 8),
                   static_cast<Byte>(y & 0xFF), static_cast<Byte>(y >> 8)});
    };
    destination(1, "Onett", 10, 10);
    destination(2, "Twoson", 200, 100);
}

} // namespace tervik::testing
