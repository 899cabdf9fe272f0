#pragma once

#include "core/encounters/encounter_data.h"
#include "core/tables/field.h"
#include "core/world/npc_placements.h"

#include <span>
#include <string>
#include <vector>

namespace tervik::encounters {

// The names the encounter data goes by in files, the comparison and the history: the member
// lists, the encounter groups and the map.
inline constexpr const char* kMembersKey = "battle_members";
inline constexpr const char* kEncounterGroupsKey = "encounter_groups";
inline constexpr const char* kMapKey = "encounter_map";
// "Battle Group Members", "Encounter Groups", "Encounter Map", and the placements of the people
// and objects, "NPC Placements" (world::kPlacementsKey), which go through the same files, diff
// and history; empty for another key.
[[nodiscard]] std::string setTitle(const std::string& key);
[[nodiscard]] bool isSetKey(const std::string& key);

// One difference in the encounter data between two game images.
struct EncounterChange
{
    std::string set;  // kMembersKey, kEncounterGroupsKey, kMapKey or world::kPlacementsKey
    int number = 0;   // the battle group, the encounter group, the cell (row * 128 + column), or
                      // the area
    std::string name; // "2 x Spiteful Crow", "", "column 37, row 12"
    std::string what; // "members", "chance", "list A", "group"
    std::string before;
    std::string after;
    // `battle_members 12 "2 x Spiteful Crow": members 2 x Spiteful Crow -> 3 x Spiteful Crow`
    [[nodiscard]] std::string line() const;
    // "members 2 x Spiteful Crow -> 3 x Spiteful Crow", after "12 " when asked
    [[nodiscard]] std::string words(bool withNumber) const;
};

// Whether a game image holds all of the encounter data.
[[nodiscard]] bool holdsEncounters(std::span<const Byte> game);
// The changes from one image's encounter data to another's: member lists by battle group,
// encounter groups by number, then the map cells in order. Empty when either image is too short.
[[nodiscard]] std::vector<EncounterChange>
encounterChanges(std::span<const Byte> before, std::span<const Byte> after,
                 const std::vector<std::string>& beforeNames,
                 const std::vector<std::string>& afterNames);
// The areas of the game image these changes cover, [first, end) game-image offsets.
[[nodiscard]] std::vector<std::pair<std::int64_t, std::int64_t>> encounterAreas();

// The first and the end (game-image offsets) of the stretch that holds every piece of the
// encounter data: the placements of the people and objects, the map, the encounter groups, the
// battle group records and the member lists.
inline constexpr std::int64_t kEncounterDataFirst = world::kPlacementTable;
inline constexpr std::int64_t kEncounterDataEnd = kMemberAreaEnd;
// That stretch read from the file in one go, at its own game-image offsets (the bytes before it
// zero), so that the readers above take it as a game image.
[[nodiscard]] RomStatus readEncounterStretch(const RomFile& rom, std::vector<Byte>& game);

} // namespace tervik::encounters
