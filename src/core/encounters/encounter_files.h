#pragma once

#include "core/codec/csv_table.h"
#include "core/encounters/encounter_changes.h"
#include "core/encounters/encounter_data.h"
#include "core/world/placement_files.h"

#include <nlohmann/json.hpp>

#include <map>
#include <span>
#include <string>
#include <vector>

namespace tervik::encounters {

// The encounter data in table files, beside the tables.
// JSON: "battle_members": [{"group": 12, "members": [{"count": 2, "enemy": 7}, ...]}, ...];
// "encounter_groups": [{"number": 5, "event_flag": 0, "chance": 12, "alternative_chance": 0,
// "list_a": [{"weight": 8, "battle_group": 3}], "list_b": []}, ...]; "encounter_map": 160 rows
// of 128 numbers. A damaged list is written as {"group": 12, "damaged": "(list damaged: ...)"}.
[[nodiscard]] nlohmann::ordered_json setJson(std::span<const Byte> game, const std::string& key);
// CSV: battle_members one row per entry (group,position,count,enemy; a group without entries as
// one row with only its group); encounter_groups one row per entry
// (number,event_flag,chance,alternative_chance,list,position,weight,battle_group; a group
// without entries as one row without list and after); encounter_map 160 rows of 128 cells.
[[nodiscard]] std::string setCsv(std::span<const Byte> game, const std::string& key);
// The header line of a set's CSV (empty for the map, which has none).
[[nodiscard]] std::vector<std::string> csvHeader(const std::string& key);

// What a file asks of the encounter data, gathered from its entries and checked as a whole when
// planned: each named list is replaced by the file's list; the rest keep the image's values.
// Reading takes any value its bytes can hold; the game's rules (enemies 1-230, weights adding up
// to 8, groups that exist) are checked by the plans, for what changes: an export of an image
// that holds a value outside them imports back without a refusal.
class EncounterEdits
{
public:
    explicit EncounterEdits(std::span<const Byte> game);

    // The file's value of a set; each refusal is a whole sentence.
    void readJson(const std::string& key, const nlohmann::json& value,
                  std::vector<std::string>& refusals);
    // A CSV of a set: rows of cells, the header first (none for the map).
    void readCsv(const std::string& key, const CsvTable& rows, std::vector<std::string>& refusals);

    [[nodiscard]] bool any() const
    {
        return !m_members.empty() || !m_groups.empty() || !m_cells.empty() || m_placements.any();
    }

    struct Planned
    {
        std::vector<PendingWrite> writes;
        std::vector<int> records; // of the one set named; empty for several
        std::vector<std::string> refusals;
    };
    // The writes, in place by the rules of the editors, or the refusals.
    [[nodiscard]] Planned plan() const;

private:
    void used(const std::string& key);

    std::span<const Byte> m_game;
    std::vector<MemberList> m_lists;
    std::vector<EncounterGroup> m_encounterGroups;
    std::map<int, std::vector<Member>> m_members;
    std::map<int, EncounterGroup> m_groups;
    std::vector<Cell> m_cells;
    world::PlacementEdits m_placements;
    std::vector<std::string> m_sets;
};

} // namespace tervik::encounters
