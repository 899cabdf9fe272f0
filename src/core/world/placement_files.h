#pragma once

#include "core/codec/csv_table.h"
#include "core/world/npc_placements.h"

#include <nlohmann/json.hpp>

#include <map>
#include <span>
#include <string>
#include <vector>

namespace tervik::world {

// The placements in table files, beside the tables and the encounter data.
// JSON: "npc_placements": [{"area": 39, "placements": [{"npc": 1407, "x": 112, "y": 16}]}, ...],
// each area with a list; a damaged one as {"area": 39, "damaged": "(list damaged: ...)"}.
// CSV: area,position,npc,x,y, one row per placement; an area whose list is empty as one row with
// only its area.
[[nodiscard]] nlohmann::ordered_json placementsJson(std::span<const Byte> game);
[[nodiscard]] std::string placementsCsv(std::span<const Byte> game);
[[nodiscard]] std::vector<std::string> placementsCsvHeader();

// What a file asks of the placements: each area it names gets the file's list; the rest keep
// theirs. Checked as a whole when planned, by the rules of the lists (within what each owns).
class PlacementEdits
{
public:
    explicit PlacementEdits(std::span<const Byte> game);

    void readJson(const nlohmann::json& value, std::vector<std::string>& refusals);
    void readCsv(const CsvTable& rows, std::vector<std::string>& refusals);
    [[nodiscard]] bool any() const { return !m_areas.empty(); }

    // The writes and the areas they change, or the refusals.
    void plan(std::vector<PendingWrite>& writes, std::vector<int>& areas,
              std::vector<std::string>& refusals) const;

private:
    std::vector<AreaList> m_lists;
    std::map<int, std::vector<Placement>> m_areas;
};

} // namespace tervik::world
