/*
 * Writes a small set of encounter data into a test image: member lists and encounter groups first,
 * then the pointer tables that lead to them, then map cells and two enemy names. Locations are
 * offsets in the game image, which at() turns into positions, while pointers are stored as CPU
 * addresses.
 */
#include "encounter_fixture.h"

#include "core/tables/enemies/enemy_record.h"

namespace tervik::testing {

using namespace encounters;

RomPosition EncounterFixture::at(std::int64_t gameOffset)
{
    // Positions count from 1 and include the 512-byte copier header, so offset 0 is position 513.
    return RomPosition(static_cast<std::int32_t>(513 + gameOffset));
}

void EncounterFixture::putAddress(std::int64_t where, std::int64_t target)
{
    // Stored low byte first: the address 0x123456 becomes 56 34 12 00.
    const auto address = static_cast<std::uint32_t>(target + kCpuBase);
    image.put(at(where), {static_cast<Byte>(address), static_cast<Byte>(address >> 8),
                          static_cast<Byte>(address >> 16), static_cast<Byte>(address >> 24)});
}

RomPosition EncounterFixture::cellPosition(int column, int row)
{
    // Cells take two bytes and run row by row, so (11, 20) lies two bytes after (10, 20).
    return at(kEncounterMap + 2 * (static_cast<std::int64_t>(row) * kMapColumns + column));
}

void EncounterFixture::putCell(int column, int row, std::uint16_t group)
{
    image.put(cellPosition(column, row), {static_cast<Byte>(group), static_cast<Byte>(group >> 8)});
}

EncounterFixture::EncounterFixture()
{
    image.put(at(list0), {1, 1, 0, 0xFF});
    std::vector<Byte> unreached(27, 0x11);
    image.put(at(list0 + 4), unreached);
    image.put(at(list1), {2, 7, 0, 1, 8, 0, 3, 9, 0, 1, 230, 0, 0xFF});
    image.put(at(list2), {1, 5, 0, 0xFF});
    image.put(at(list4), {1, 1, 0, 1, 2, 0}); // runs into the end of the area
    for (int g = 0; g < kBattleGroupCount; ++g) {
        const std::int64_t target = g == 0 ? list0 : g == 1 ? list1 : g == 4 ? list4 : list2;
        // Subtracting the base here cancels the addition in putAddress, so group 3 holds exactly
        // 0x123456.
        putAddress(kBattleGroups + g * kBattleGroupSize,
                   g == 3 ? 0x123456 - static_cast<std::int64_t>(kCpuBase) : target);
    }
    image.put(at(groupA), {0, 0, 10, 0, 8, 5, 0});
    image.put(at(groupB), {7, 0, 20, 30, 4, 1, 0, 4, 2, 0, 8, 3, 0});
    // The weights 3 + 3 + 4 make 10, so the third entry crosses 8.
    image.put(at(groupC), {0, 0, 5, 0, 3, 1, 0, 3, 2, 0, 4, 3, 0});
    for (int n = 0; n < kEncounterGroupCount; ++n)
        putAddress(kEncounterPointers + 4 * n, n == 1 ? groupB : n == 2 ? groupC : groupA);
    putCell(10, 20, 1);
    putCell(11, 20, 1);
    putCell(0, 0, 2);
    putCell(127, 159, 3);
    // Enemy k is record k - 1 of the enemy table.
    image.putName(enemies::recordPosition(6) + enemies::kNameOffset, "Spiteful Crow");
    image.putName(enemies::recordPosition(4) + enemies::kNameOffset, "Insane Cultist");
}

} // namespace tervik::testing
