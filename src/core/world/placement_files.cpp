/*
 * Writes the placement lists out as JSON or CSV and reads such files back as edits. PlacementEdits
 * takes the image's lists when it is constructed; readJson and readCsv then store a wanted list
 * for each area the file names, and plan compares those with the image's lists and hands the
 * differing ones to planPlacements. The readers check the form of the file, while the NPC range
 * and the room a list has are checked only in plan. Problems are added to the caller's refusals
 * instead of being thrown.
 */
#include "core/world/placement_files.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tervik::world {

namespace {

constexpr const char* kKey = kPlacementsKey;

std::optional<std::uint32_t> numberInCell(std::string_view cell)
{
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
        cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r'))
        cell.remove_suffix(1);
    // Nine digits at most keeps the value to 999,999,999, so stoul cannot overflow and the cast to
    // 32 bits loses nothing. Signs, decimal points and inner spaces are refused; leading zeros are
    // accepted, so 007 reads as 7.
    if (cell.empty() || cell.size() > 9 ||
        !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(std::string(cell)));
}

std::optional<std::uint32_t> numberInJson(const nlohmann::json& v)
{
    // The parser stores a whole number without a minus sign as unsigned, so -1, 1.0 and "1" all
    // give nothing here. The bound keeps the cast to 32 bits from wrapping.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFu)
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    return std::nullopt;
}

// Cells are joined without quoting, so they must hold no comma, quote or line break. The callers
// pass only fixed column names, numbers and empty cells.
std::string csvLine(const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k)
        line += (k == 0 ? "" : ",") + cells[k];
    return line + "\r\n";
}

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

std::vector<std::string> placementsCsvHeader()
{
    // placementsCsv fills its rows in this order, so a column moved here must move there too.
    // readCsv finds columns by these names. x comes before y, the reverse of the fields in
    // Placement.
    return {"area", "position", "npc", "x", "y"};
}

nlohmann::ordered_json placementsJson(std::span<const Byte> game)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const AreaList& l : readPlacements(game)) {
        // Both tests are needed: a list whose offset was refused also has offset 0, but carries
        // damage and must still be exported.
        if (l.offset == 0 && l.damage.empty())
            continue; // an area without a list
        nlohmann::ordered_json entry = {{"area", l.area}};
        if (!l.damage.empty()) {
            entry["damaged"] = l.damage;
        } else {
            entry["placements"] = nlohmann::ordered_json::array();
            for (const Placement& p : l.placements)
                entry["placements"].push_back({{"npc", p.npc}, {"x", p.x}, {"y", p.y}});
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::string placementsCsv(std::span<const Byte> game)
{
    std::string text = csvLine(placementsCsvHeader());
    for (const AreaList& l : readPlacements(game)) {
        if (l.offset == 0 && l.damage.empty())
            continue;
        // A damaged list looks like an empty one in CSV, as there is no column for the damage.
        // plan allows for this and leaves a damaged list alone when the file asks for an empty
        // one.
        if (!l.damage.empty() || l.placements.empty()) {
            text += csvLine({std::to_string(l.area), "", "", "", ""});
            continue;
        }
        for (std::size_t k = 0; k < l.placements.size(); ++k) {
            const Placement& p = l.placements[k];
            // Positions are written from 1, the numbering readCsv demands.
            text += csvLine({std::to_string(l.area), std::to_string(k + 1), std::to_string(p.npc),
                             std::to_string(p.x), std::to_string(p.y)});
        }
    }
    return text;
}

PlacementEdits::PlacementEdits(std::span<const Byte> game) : m_lists(readPlacements(game)) {}

// A bad entry is refused and the loop goes on, so one read can report several. What could be read
// is still stored beside the refusals, so the edits stand for the whole file only when there are
// none. An area named twice keeps its last list.
void PlacementEdits::readJson(const nlohmann::json& value, std::vector<std::string>& refusals)
{
    // readPlacements gives no lists at all for an image that is too short; otherwise it gives one
    // for each area. Stopping here means plan never finds an area to look up in an empty m_lists.
    if (m_lists.empty()) {
        refusals.push_back(std::string(kKey) + ": the image ends before the placement lists.");
        return;
    }
    if (!value.is_array()) {
        refusals.push_back(std::string(kKey) + ": the set is not a list.");
        return;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const nlohmann::json& entry = value[i];
        const std::string where = std::string(kKey) + " entry " + std::to_string(i + 1);
        if (!entry.is_object() || !entry.contains("area")) {
            refusals.push_back(where + ": the entry has no \"area\".");
            continue;
        }
        const auto area = numberInJson(entry["area"]);
        if (!area || *area >= static_cast<std::uint32_t>(kAreaCount)) {
            refusals.push_back(where + " area: " + entry["area"].dump() +
                               " is not an area from 0 to " + std::to_string(kAreaCount - 1) + ".");
            continue;
        }
        // Must come before the field check, which would refuse "damaged" as an unknown field.
        if (entry.contains("damaged"))
            continue; // as an export writes a damaged list: nothing to import
        for (const auto& [k, v] : entry.items()) {
            if (k != "area" && k != "placements")
                refusals.push_back(where + ": " + inQuotes(k) + " is not a field of " + kKey + ".");
        }
        // Without "placements" the area is not stored and keeps its list; an empty array, by
        // contrast, asks for the list to be emptied.
        if (!entry.contains("placements"))
            continue;
        const nlohmann::json& list = entry["placements"];
        if (!list.is_array()) {
            refusals.push_back(where + " placements: " + list.dump() +
                               " is not a list of {\"npc\", \"x\", \"y\"}.");
            continue;
        }
        std::vector<Placement> placements;
        for (const nlohmann::json& p : list) {
            // Past every bound when missing or not a number.
            const auto valueOf = [&p](const char* k) -> std::uint64_t {
                if (!p.is_object() || !p.contains(k))
                    return std::uint64_t{1} << 40;
                return numberInJson(p[k]).value_or(std::uint64_t{1} << 40);
            };
            const std::uint64_t npc = valueOf("npc");
            const std::uint64_t x = valueOf("x");
            const std::uint64_t y = valueOf("y");
            if (npc > 0xFFFF || x > 255 || y > 255) {
                refusals.push_back(where + " (area " + std::to_string(*area) + "): " + p.dump() +
                                   " is not {\"npc\": 0-65535, \"x\": 0-255, \"y\": 0-255}.");
                continue;
            }
            // Placement is filled in field order, which is npc, y, x.
            placements.push_back(
                {static_cast<std::uint16_t>(npc), static_cast<Byte>(y), static_cast<Byte>(x)});
        }
        m_areas[static_cast<int>(*area)] = std::move(placements);
    }
}

void PlacementEdits::readCsv(const CsvTable& rows, std::vector<std::string>& refusals)
{
    if (m_lists.empty()) {
        refusals.push_back(std::string(kKey) + ": the image ends before the placement lists.");
        return;
    }
    if (rows.empty()) {
        refusals.push_back(std::string(kKey) + ": the file is empty.");
        return;
    }
    const auto lineOf = [&](std::size_t r) {
        return std::string(kKey) + " line " + std::to_string(rows[r].line());
    };
    const std::vector<std::string> wanted = placementsCsvHeader();
    const std::map<std::string, std::size_t> column =
        namedColumns(rows, wanted, wanted, lineOf(0), kKey, refusals);
    // The rows are read through column.at, which throws for a name that is not there, so a refused
    // header ends the read. Refusals the caller passed in from earlier end it as well.
    if (!refusals.empty())
        return;
    const std::size_t columns = rows[0].size();
    // Each area's rows by their position, in the file's order.
    std::map<int, std::map<std::uint32_t, Placement>> areas;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvTable::Row row = rows[r];
        if (row.blank())
            continue;
        if (const std::string why = rowFitRefusal(row, columns); !why.empty()) {
            refusals.push_back(lineOf(r) + ": " + why + ".");
            continue;
        }
        const auto cell = [&](const char* name) { return row[column.at(name)]; };
        const auto area = numberInCell(cell("area"));
        if (!area || *area >= static_cast<std::uint32_t>(kAreaCount)) {
            refusals.push_back(lineOf(r) + " area: " + inQuotes(cell("area")) +
                               " is not an area from 0 to " + std::to_string(kAreaCount - 1) + ".");
            continue;
        }
        // Creates the area's list even if the row adds nothing to it. That is how a row with only
        // an area comes to ask for an empty list.
        auto& list = areas[static_cast<int>(*area)];
        const std::string_view position = cell("position");
        if (position.find_first_not_of(" \t\r") == std::string_view::npos)
            continue; // an area with no placements
        const auto at = numberInCell(position);
        const auto npc = numberInCell(cell("npc"));
        const auto x = numberInCell(cell("x"));
        const auto y = numberInCell(cell("y"));
        // Position 0 and a repeated position are refused. The inner map sorts by position, so the
        // rows of an area may stand in any order in the file.
        if (!at || *at < 1 || list.contains(*at)) {
            refusals.push_back(lineOf(r) + " position: " + inQuotes(position) +
                               " is not a position from 1 that no other row of the area has.");
            continue;
        }
        if (!npc || *npc > 0xFFFF || !x || *x > 255 || !y || *y > 255) {
            refusals.push_back(lineOf(r) +
                               ": an NPC from 0 to 65535 and x and y from 0 to 255, "
                               "not " +
                               inQuotes(cell("npc")) + ", " + inQuotes(cell("x")) + ", " +
                               inQuotes(cell("y")) + ".");
            continue;
        }
        list[*at] = Placement{static_cast<std::uint16_t>(*npc), static_cast<Byte>(*y),
                              static_cast<Byte>(*x)};
    }
    for (const auto& [area, byPosition] : areas) {
        std::vector<Placement> list;
        std::uint32_t expected = 1;
        for (const auto& [position, p] : byPosition) {
            // Positions must run 1, 2, 3 without a gap. With 1, 2 and 4, expected is 3 when 4
            // arrives and has become 4 by the time the message is built, so expected - 1 names the
            // missing 3. Only the first gap of an area is reported.
            if (position != expected++) {
                refusals.push_back(std::string(kKey) + ": area " + std::to_string(area) +
                                   " has no placement at position " + std::to_string(expected - 1) +
                                   ".");
                break;
            }
            list.push_back(p);
        }
        m_areas[area] = std::move(list);
    }
}

void PlacementEdits::plan(std::vector<PendingWrite>& writes, std::vector<int>& areas,
                          std::vector<std::string>& refusals) const
{
    for (const auto& [area, placements] : m_areas) {
        // The readers store only areas below kAreaCount, and only when m_lists is filled, so at()
        // finds each of them.
        const AreaList& now = m_lists.at(static_cast<std::size_t>(area));
        // Damage is tested too, because a damaged list has no placements and would otherwise equal
        // an empty one here.
        if (now.damage.empty() && now.placements == placements)
            continue; // unchanged: nothing to write
        if (!now.damage.empty() && placements.empty())
            continue; // a damaged list as an export writes it
        // Each area is planned by itself against the lists as first read. A refusal for one does
        // not hold back the writes of another, so a caller has to look at refusals before using
        // writes.
        Plan p = planPlacements(m_lists, area, placements);
        refusals.insert(refusals.end(), p.refusals.begin(), p.refusals.end());
        for (PendingWrite& w : p.step.writes)
            writes.push_back(std::move(w));
        if (p.ok() && !p.step.writes.empty())
            areas.push_back(area);
    }
}

} // namespace tervik::world
