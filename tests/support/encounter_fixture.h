#pragma once

#include "core/encounters/encounter_data.h"
#include "test_image.h"

#include <cstdint>
#include <vector>

namespace tervik::testing {

// An image whose encounter data has every shape the format allows, at known places:
// - member lists: group 0 one entry {1 x enemy 1}, then 27 bytes no address reaches; group 1
//   four entries {2 x 7, 1 x 8, 3 x 9, 1 x 230}; group 2 one entry {1 x 5}, which every other
//   group shares; group 3 an address outside the area; group 4 a list without its end mark at
//   the end of the area;
// - encounter groups: 0 (and 3 to 202, which share it) {chance 10, list A 8 x group 5}; 1 {flag
//   7, chance 20, alternative 30, list A 4 x group 1 + 4 x group 2, list B 8 x group 3}; 2
//   weights past 8;
// - the map: cells (10, 20) and (11, 20) hold group 1, (0, 0) group 2, (127, 159) group 3.
// Enemy 7 is "Spiteful Crow", enemy 5 "Insane Cultist".
struct EncounterFixture
{
    TestImage image;
    std::int64_t list0 = encounters::kMemberArea;
    std::int64_t list1 = encounters::kMemberArea + 4 + 27;
    std::int64_t list2 = encounters::kMemberArea + 4 + 27 + 13;
    std::int64_t list4 = encounters::kMemberAreaEnd - 6;
    std::int64_t groupA = encounters::kEncounterArea;
    std::int64_t groupB = encounters::kEncounterArea + 7;
    std::int64_t groupC = encounters::kEncounterArea + 7 + 13;

    EncounterFixture();
    // A position of the game image at a game-image offset.
    [[nodiscard]] static RomPosition at(std::int64_t gameOffset);
    void putAddress(std::int64_t where, std::int64_t target);
    // The position of a map cell's two bytes.
    [[nodiscard]] static RomPosition cellPosition(int column, int row);
    void putCell(int column, int row, std::uint16_t group);
};

} // namespace tervik::testing
