/*
 * Turns the encounter data of a game image into JSON or CSV, and turns edited JSON or CSV back
 * into writes for that image. Export reads the image afresh on each call and returns the set named
 * by a key. Import runs through EncounterEdits: the constructor reads the image's lists, readJson
 * and readCsv gather the wanted values beside them, and plan(), called after the reads, compares
 * the two. Placements are handed on to the world functions and m_placements, while members,
 * encounter groups and the map are handled here. Both directions must agree on how a damaged list
 * is written, since the import recognises that form and asks nothing of it.
 */
#include "core/encounters/encounter_files.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

namespace tervik::encounters {

namespace {

// A whole number from a cell: "7", " 7 ", or "7: Insane Cultist" as a list shows it.
std::optional<std::uint32_t> numberInCell(std::string_view cell)
{
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
        cell.remove_prefix(1);
    // The name is cut off before the trailing trim, so "7 : Insane Cultist" first becomes "7 " and
    // then "7". In the other order the space before the colon would stay and the number would be
    // refused.
    if (const auto colon = cell.find(':'); colon != std::string_view::npos)
        cell = cell.substr(0, colon);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r'))
        cell.remove_suffix(1);
    std::uint32_t value = 0;
    // For an unsigned type from_chars accepts no sign, so "-1" and "+1" fail, and a value above
    // 4294967295 comes back as an error instead of wrapping.
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The digits must reach the end of the cell: "7x" parses as 7 but stops one character early
    // and is refused. A cell that held nothing but spaces gives no number, not 0.
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size())
        return std::nullopt;
    return value;
}

// Accepts a JSON number or a string in the form a CSV cell may have, so "7: Insane Cultist" works
// in both formats. The JSON parser stores a whole number without a minus sign as unsigned, so -1,
// 7.5, true and null give no number.
std::optional<std::uint32_t> numberInJson(const nlohmann::json& value)
{
    // The value is compared at 64 bits before it is narrowed. A direct cast would turn 4294967296
    // into 0, which would then pass the callers' range checks.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > 0xFFFFFFFFu
                   ? std::nullopt
                   : std::optional(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
    if (value.is_string())
        return numberInCell(value.get<std::string>());
    return std::nullopt;
}

// A number member of an object, or -1 when it has none.
std::int64_t memberOf(const nlohmann::json& object, const char* key)
{
    // The key is tested first because operator[] on a const object requires it to exist. Testing
    // for an object before that lets callers pass in an array element of whatever kind it is.
    if (!object.is_object() || !object.contains(key))
        return -1;
    const auto n = numberInJson(object[key]);
    // A signed 64-bit result holds the full 32-bit range and still leaves -1 free, so a caller's
    // single test for below 0 covers a missing member as well as an unreadable one.
    return n ? static_cast<std::int64_t>(*n) : -1;
}

std::string inQuotes(std::string_view text)
{
    std::string q = "\"";
    q += text;
    q += "\"";
    return q;
}

// Joins the cells with commas into one row that carries its own line end, so callers build a file
// by appending rows. An empty cell leaves nothing between its commas: {"5", "", "", ""} gives 5,,,
// and keeps the column count.
std::string csvLine(const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0)
            line += ",";
        // Quotes are put around a cell just when its text would otherwise break the row apart: a
        // comma, a quote or a line break inside it.
        const bool quote = cells[k].find_first_of(",\"\r\n") != std::string::npos;
        if (!quote) {
            line += cells[k];
            continue;
        }
        line += "\"";
        for (const char c : cells[k]) {
            // A quote within a quoted cell is doubled, so a"b is written as "a""b".
            if (c == '"')
                line += "\"";
            line += c;
        }
        line += "\"";
    }
    line += "\r\n";
    return line;
}

} // namespace

// Gives the column names an export writes, which readCsv also takes as the names it looks for.
// Several of them stand as literals in readCsv too, so a rename has to be made in both places.
// kMapKey falls through to the empty list because the map is written without a header row.
std::vector<std::string> csvHeader(const std::string& key)
{
    if (key == world::kPlacementsKey)
        return world::placementsCsvHeader();
    if (key == kMembersKey)
        return {"group", "position", "count", "enemy"};
    if (key == kEncounterGroupsKey)
        return {"number", "event_flag", "chance", "alternative_chance",
                "list",   "position",   "weight", "battle_group"};
    return {};
}

// Builds the JSON of one set; a key that matches none of the branches gives an empty array. The
// ordered type keeps the fields in the order they are added here.
nlohmann::ordered_json setJson(std::span<const Byte> game, const std::string& key)
{
    if (key == world::kPlacementsKey)
        return world::placementsJson(game);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    if (key == kMembersKey) {
        for (const MemberList& l : readMemberLists(game)) {
            nlohmann::ordered_json entry = {{"group", l.group}};
            // A damaged list carries its reason in place of members. readJson skips an entry that
            // has the "damaged" field, so what was read of such a list can't come back as an edit.
            if (!l.damage.empty()) {
                entry["damaged"] = l.damage;
            } else {
                entry["members"] = nlohmann::ordered_json::array();
                for (const Member& m : l.members)
                    entry["members"].push_back({{"count", m.count}, {"enemy", m.enemy}});
            }
            out.push_back(std::move(entry));
        }
    } else if (key == kEncounterGroupsKey) {
        for (const EncounterGroup& e : readEncounterGroups(game)) {
            nlohmann::ordered_json entry = {{"number", e.number}};
            if (!e.damage.empty()) {
                entry["damaged"] = e.damage;
                out.push_back(std::move(entry));
                // Leaves before the flag, chances and lists are added, so a damaged group is
                // exported as its number and the reason alone.
                continue;
            }
            entry["event_flag"] = e.eventFlag;
            entry["chance"] = e.chance;
            entry["alternative_chance"] = e.alternativeChance;
            for (const auto& [list, name] :
                 {std::pair{&e.listA, "list_a"}, std::pair{&e.listB, "list_b"}}) {
                entry[name] = nlohmann::ordered_json::array();
                for (const Weighted& w : *list)
                    entry[name].push_back({{"weight", w.weight}, {"battle_group", w.group}});
            }
            out.push_back(std::move(entry));
        }
    } else if (key == kMapKey) {
        const std::vector<std::uint16_t> map = readMap(game);
        // An empty map means there is nothing to slice, so the result stays an empty array.
        // Otherwise the cells lie row after row, and row 2 starts at index 2 * kMapColumns.
        for (int row = 0; row < kMapRows && !map.empty(); ++row) {
            const auto first = map.begin() + static_cast<std::ptrdiff_t>(row) * kMapColumns;
            out.push_back(std::vector<std::uint16_t>(first, first + kMapColumns));
        }
    }
    return out;
}

// Builds the CSV of one set, one row per list entry, with the number of the group repeated on each
// of its rows. Positions are written from 1, which is how readCsv counts them. An unknown key
// gives empty text.
std::string setCsv(std::span<const Byte> game, const std::string& key)
{
    if (key == world::kPlacementsKey)
        return world::placementsCsv(game);
    std::string text;
    if (key == kMembersKey) {
        text = csvLine(csvHeader(key));
        for (const MemberList& l : readMemberLists(game)) {
            // A list without entries still gets a row, with its group number and three blank
            // cells. On import that row names the group with no members, which plan() passes over
            // both for an empty list and for a damaged one.
            if (!l.damage.empty() || l.members.empty()) {
                text += csvLine({std::to_string(l.group), "", "", ""});
                continue;
            }
            for (std::size_t k = 0; k < l.members.size(); ++k)
                text += csvLine({std::to_string(l.group), std::to_string(k + 1),
                                 std::to_string(l.members[k].count),
                                 std::to_string(l.members[k].enemy)});
        }
    } else if (key == kEncounterGroupsKey) {
        text = csvLine(csvHeader(key));
        for (const EncounterGroup& e : readEncounterGroups(game)) {
            // The flag and chances are repeated on each row of the group, though an import takes
            // them from the group's first row. Changing them on a later row has no effect.
            const std::vector<std::string> head = {
                std::to_string(e.number), std::to_string(e.eventFlag), std::to_string(e.chance),
                std::to_string(e.alternativeChance)};
            bool any = false;
            for (const auto& [list, name] : {std::pair{&e.listA, "A"}, std::pair{&e.listB, "B"}}) {
                if (!e.damage.empty())
                    break; // what was read of a damaged group is no list
                for (std::size_t k = 0; k < list->size(); ++k) {
                    std::vector<std::string> cells = head;
                    cells.insert(cells.end(),
                                 {name, std::to_string(k + 1), std::to_string((*list)[k].weight),
                                  std::to_string((*list)[k].group)});
                    text += csvLine(cells);
                    any = true;
                }
            }
            // A group whose two lists are both empty would otherwise vanish from the file along
            // with its flag and chances. It gets one row with the list columns blank; a damaged
            // group gets a row with its number alone.
            if (!any || !e.damage.empty()) {
                std::vector<std::string> cells = head;
                if (!e.damage.empty())
                    cells = {std::to_string(e.number), "", "", ""};
                cells.insert(cells.end(), {"", "", "", ""});
                text += csvLine(cells);
            }
        }
    } else if (key == kMapKey) {
        const std::vector<std::uint16_t> map = readMap(game);
        // Rows are written without a header and in map order, because readCsv takes the row and
        // column of a cell from its place in the file.
        for (int row = 0; row < kMapRows && !map.empty(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < kMapColumns; ++column)
                cells.push_back(std::to_string(map[static_cast<std::size_t>(row) * kMapColumns +
                                                   static_cast<std::size_t>(column)]));
            text += csvLine(cells);
        }
    }
    return text;
}

// The lists are read once and kept unchanged as the state of the image. Edits are stored apart
// from them, which lets plan() tell a real change from a value that was merely repeated in the
// imported file.
EncounterEdits::EncounterEdits(std::span<const Byte> game)
    : m_game(game), m_lists(readMemberLists(game)), m_encounterGroups(readEncounterGroups(game)),
      m_placements(game)
{}

// Notes a key once, however many files are read for it. The readers call this before they check
// anything, so a refused set counts as well, and plan() uses the number of keys to decide whether
// its records can be kept.
void EncounterEdits::used(const std::string& key)
{
    if (std::find(m_sets.begin(), m_sets.end(), key) == m_sets.end())
        m_sets.push_back(key);
}

// Takes one set from parsed JSON and stores the wanted values; nothing is written here. Most
// checks add a refusal and go on, so that one pass reports as many problems as it can. The
// refusals go to the caller's vector and plan() does not look at them, while a list with a refused
// entry is stored without that entry, so the caller has to heed the vector before using a plan.
void EncounterEdits::readJson(const std::string& key, const nlohmann::json& value,
                              std::vector<std::string>& refusals)
{
    used(key);
    if (key == world::kPlacementsKey) {
        m_placements.readJson(value, refusals);
        return;
    }
    // Placements have been handed on above, so this test concerns the sets read here. Past it, the
    // numbers checked below are used as indexes into these lists.
    if (m_lists.empty() || m_encounterGroups.empty()) {
        refusals.push_back(key + ": the image ends before the encounter data.");
        return;
    }
    if (!value.is_array()) {
        refusals.push_back(key + ": the set is not a list.");
        return;
    }
    if (key == kMapKey) {
        // The map has to be given whole, since a cell's row and column come from its place in the
        // arrays and a missing row would shift those after it.
        if (value.size() != static_cast<std::size_t>(kMapRows)) {
            refusals.push_back(key + ": the map has " + std::to_string(value.size()) +
                               " rows, not 160.");
            return;
        }
        for (int row = 0; row < kMapRows; ++row) {
            const nlohmann::json& cells = value[static_cast<std::size_t>(row)];
            if (!cells.is_array() || cells.size() != static_cast<std::size_t>(kMapColumns)) {
                refusals.push_back(key + " row " + std::to_string(row) +
                                   ": a row is a list of 128 numbers.");
                continue;
            }
            for (int column = 0; column < kMapColumns; ++column) {
                const auto n = numberInJson(cells[static_cast<std::size_t>(column)]);
                if (!n || *n > 0xFFFF) {
                    refusals.push_back(key + " row " + std::to_string(row) + " column " +
                                       std::to_string(column) + ": " +
                                       cells[static_cast<std::size_t>(column)].dump() +
                                       " is not a number from 0 to 65535.");
                    continue;
                }
                // Cells are appended whether or not they differ from the image; no comparison with
                // the current map is made here.
                m_cells.push_back({column, row, static_cast<std::uint16_t>(*n)});
            }
        }
        return;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const nlohmann::json& entry = value[i];
        const std::string where = key + " entry " + std::to_string(i + 1);
        const char* numberKey = key == kMembersKey ? "group" : "number";
        const int count = key == kMembersKey ? kBattleGroupCount : kEncounterGroupCount;
        if (!entry.is_object() || !entry.contains(numberKey)) {
            refusals.push_back(where + ": the entry has no " + inQuotes(numberKey) + ".");
            continue;
        }
        const auto number = numberInJson(entry[numberKey]);
        // The upper bound keeps the number usable as an index later on: with a count of 10, the
        // numbers 0 to 9 pass and 10 is refused. The test also comes before the one for "damaged",
        // so such an entry still needs a valid number.
        if (!number || *number >= static_cast<std::uint32_t>(count)) {
            refusals.push_back(where + " " + numberKey + ": " + entry[numberKey].dump() +
                               " is not a number from 0 to " + std::to_string(count - 1) + ".");
            continue;
        }
        const int n = static_cast<int>(*number);
        if (entry.contains("damaged"))
            continue; // written by an export of a damaged list: nothing to import
        // Words a refusal with both the place in the file, counted from 1, and the number of the
        // group, because the two need not agree: the third entry may well be group 40.
        const auto refuse = [&](const std::string& field, const nlohmann::json& v,
                                const std::string& rule) {
            refusals.push_back(where + " (" + numberKey + " " + std::to_string(n) + ") " + field +
                               ": " + v.dump() + " is not " + rule + ".");
        };
        if (key == kMembersKey) {
            for (const auto& [k, v] : entry.items()) {
                if (k != "group" && k != "members")
                    refusals.push_back(where + ": " + inQuotes(k) + " is not a field of " + key +
                                       ".");
            }
            // Without a "members" field nothing is stored and the group stays as it is. An empty
            // array is different: it is stored as a wish for a list with no entries.
            if (!entry.contains("members"))
                continue;
            const nlohmann::json& members = entry["members"];
            if (!members.is_array()) {
                refuse("members", members, "a list of {\"count\", \"enemy\"}");
                continue;
            }
            std::vector<Member> list;
            for (const nlohmann::json& m : members) {
                const std::int64_t c = memberOf(m, "count");
                const std::int64_t e = memberOf(m, "enemy");
                if (c < 0 || c > 255) {
                    // Shows the offending value where there is one, and the whole element where
                    // the field is missing or the element is no object.
                    refuse("count", m.is_object() && m.contains("count") ? m["count"] : m,
                           "a count from 0 to 255");
                    continue;
                }
                if (e < 0 || e > 0xFFFF) {
                    refuse("enemy", m.is_object() && m.contains("enemy") ? m["enemy"] : m,
                           "a number from 0 to 65535");
                    continue;
                }
                list.push_back({static_cast<Byte>(c), static_cast<std::uint16_t>(e)});
            }
            // Replaces what an earlier entry or file stored for this group, so the last one
            // counts; entries for the same group are not merged.
            m_members[n] = std::move(list);
            continue;
        }
        // An encounter group: what the entry does not name keeps the image's value.
        EncounterGroup changed = m_encounterGroups[static_cast<std::size_t>(n)];
        if (!changed.damage.empty()) {
            refusals.push_back(where + ": encounter group " + std::to_string(n) +
                               " cannot be edited: " + changed.damage + ".");
            continue;
        }
        for (const auto& [k, v] : entry.items()) {
            if (k == "number")
                continue;
            if (k == "event_flag" || k == "chance" || k == "alternative_chance") {
                const auto x = numberInJson(v);
                // The flag is kept in 16 bits and the chances in one byte each, so the limit
                // checked here is what makes the casts below lossless.
                const std::uint32_t most = k == "event_flag" ? 0xFFFF : 255;
                if (!x || *x > most) {
                    refuse(k, v, "a number from 0 to " + std::to_string(most));
                    continue;
                }
                if (k == "event_flag")
                    changed.eventFlag = static_cast<std::uint16_t>(*x);
                else if (k == "chance")
                    changed.chance = static_cast<Byte>(*x);
                else
                    changed.alternativeChance = static_cast<Byte>(*x);
            } else if (k == "list_a" || k == "list_b") {
                std::vector<Weighted>& list = k == "list_a" ? changed.listA : changed.listB;
                // A named list replaces the image's list whole, so its old entries go before the
                // new ones are added. A list the entry does not name is untouched: giving "list_a"
                // alone leaves list B as it was.
                list.clear();
                if (!v.is_array()) {
                    refuse(k, v, "a list of {\"weight\", \"battle_group\"}");
                    continue;
                }
                for (const nlohmann::json& w : v) {
                    const std::int64_t weight = memberOf(w, "weight");
                    const std::int64_t group = memberOf(w, "battle_group");
                    // Weight and battle group are judged together and the entry is shown whole in
                    // the refusal, since -1 from memberOf does not say whether the field was
                    // missing or unreadable.
                    if (weight < 0 || weight > 255 || group < 0 || group > 0xFFFF) {
                        refuse(k, w, "a weight from 0 to 255 and a battle group from 0 to 65535");
                        continue;
                    }
                    list.push_back({static_cast<Byte>(weight), static_cast<std::uint16_t>(group)});
                }
            } else {
                refusals.push_back(where + ": " + inQuotes(k) + " is not a field of " + key + ".");
            }
        }
        m_groups[n] = std::move(changed);
    }
}

// Takes one set from a CSV table, in two passes for the sets with a header: the first checks each
// row and sorts it under its group, the second builds each group's lists from the sorted rows. As
// in readJson, the results are stored for plan() and the refusals are left to the caller.
void EncounterEdits::readCsv(const std::string& key, const CsvTable& rows,
                             std::vector<std::string>& refusals)
{
    used(key);
    if (key == world::kPlacementsKey) {
        m_placements.readCsv(rows, refusals);
        return;
    }
    if (m_lists.empty() || m_encounterGroups.empty()) {
        refusals.push_back(key + ": the image ends before the encounter data.");
        return;
    }
    const auto lineOf = [&](std::size_t r) {
        return key + " line " + std::to_string(r < rows.size() ? rows[r].line() : r + 1);
    };
    const auto blank = [](const CsvTable::Row& row) { return row.blank(); };
    if (key == kMapKey) {
        // Blank rows are set aside before counting, so an empty line at the end or in the middle
        // neither spoils the row count nor shifts the map rows below it.
        std::vector<std::size_t> used;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!blank(rows[r]))
                used.push_back(r);
        }
        if (used.size() != static_cast<std::size_t>(kMapRows)) {
            refusals.push_back(key + ": the map has " + std::to_string(used.size()) +
                               " rows, not 160.");
            return;
        }
        for (int row = 0; row < kMapRows; ++row) {
            const std::size_t r = used[static_cast<std::size_t>(row)];
            if (rows[r].size() != static_cast<std::size_t>(kMapColumns)) {
                refusals.push_back(lineOf(r) + ": the row has " + std::to_string(rows[r].size()) +
                                   " cells, not 128.");
                continue;
            }
            for (int column = 0; column < kMapColumns; ++column) {
                const std::string_view cell = rows[r][static_cast<std::size_t>(column)];
                const auto n = numberInCell(cell);
                if (!n || *n > 0xFFFF) {
                    refusals.push_back(lineOf(r) + " column " + std::to_string(column) + ": " +
                                       inQuotes(cell) + " is not a number from 0 to 65535.");
                    continue;
                }
                m_cells.push_back({column, row, static_cast<std::uint16_t>(*n)});
            }
        }
        return;
    }
    const std::vector<std::string> wanted = csvHeader(key);
    if (rows.empty()) {
        refusals.push_back(key + ": the file is empty.");
        return;
    }
    // The header's columns by name, in any order. A members file holds every column; an
    // encounter-groups file its number and the columns it changes, as a table's file does (the
    // others keep the image's values), the list and the position of an entry together.
    const std::map<std::string, std::size_t> column =
        namedColumns(rows, wanted, {}, lineOf(0), key, refusals);
    const bool members = key == kMembersKey;
    std::vector<std::string> required = wanted;
    if (!members) {
        required = {"number"};
        // One of these columns is enough to require both "list" and "position", as a weight can't
        // be placed without them. A header of number and chance passes, while number and weight is
        // refused for the two missing columns.
        for (const char* name : {"list", "position", "weight", "battle_group"}) {
            if (column.contains(name)) {
                required.push_back("list");
                required.push_back("position");
                break;
            }
        }
    }
    for (const std::string& name : required) {
        if (!column.contains(name))
            refusals.push_back(lineOf(0) + ": the column " + inQuotes(name) + " is missing.");
    }
    // Rows are read only under a header that was accepted. The vector belongs to the caller, so a
    // refusal it already held on entry stops the reading here too.
    if (!refusals.empty())
        return;
    // A column the file does not have reads as empty text, which lets the optional columns share
    // the path of a blank cell. Where the difference matters, the code below asks column.contains
    // instead.
    const auto cell = [&](const CsvTable::Row& row, const char* name) -> std::string {
        const auto c = column.find(name);
        return c == column.end() ? std::string() : std::string(row[c->second]);
    };
    const std::size_t columns = rows[0].size();
    const auto empty = [](const std::string& text) {
        return text.find_first_not_of(" \t\r") == std::string::npos;
    };
    const char* numberKey = members ? "group" : "number";
    const int count = members ? kBattleGroupCount : kEncounterGroupCount;
    // Each group's rows, with their positions, in the order of the file.
    std::map<int, std::map<std::pair<char, std::uint32_t>, std::size_t>> entries;
    std::set<int> named;
    std::map<int, std::size_t> firstRow; // each group's first row, which gives its flag and chances
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvTable::Row row = rows[r];
        if (blank(row))
            continue;
        // The row's width is checked before the first cell is fetched from it, because cell()
        // indexes the row by the header's column numbers.
        if (const std::string why = rowFitRefusal(row, columns); !why.empty()) {
            refusals.push_back(lineOf(r) + ": " + why + ".");
            continue;
        }
        const auto n = numberInCell(cell(row, numberKey));
        if (!n || *n >= static_cast<std::uint32_t>(count)) {
            refusals.push_back(lineOf(r) + " " + numberKey + ": " + inQuotes(cell(row, numberKey)) +
                               " is not a number from 0 to " + std::to_string(count - 1) + ".");
            continue;
        }
        const int g = static_cast<int>(*n);
        // The group is noted before its position is looked at, so a row without a position still
        // counts as naming it. For members that means a list with no entries, unless other rows
        // give some.
        named.insert(g);
        // emplace leaves an existing value alone, so this stays the first row however many follow.
        firstRow.emplace(g, r);
        if (empty(cell(row, "position")))
            continue; // a group without entries, or one whose entries are all on other rows
        const auto position = numberInCell(cell(row, "position"));
        // Members have a single list, so they all go under 'A' and the position alone tells their
        // keys apart.
        char list = 'A';
        if (!members) {
            const std::string l = cell(row, "list");
            if (l == "A" || l == "a" || l == "B" || l == "b")
                list = static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
            else {
                refusals.push_back(lineOf(r) + " list: " + inQuotes(l) + " is not A or B.");
                continue;
            }
        }
        if (!position || *position < 1) {
            refusals.push_back(lineOf(r) + " position: " + inQuotes(cell(row, "position")) +
                               " is not a position from 1.");
            continue;
        }
        // The second row with the same list and position is refused and the first one stays in the
        // map.
        if (!entries[g].emplace(std::pair{list, *position}, r).second)
            refusals.push_back(lineOf(r) + ": position " + std::to_string(*position) + " of " +
                               numberKey + " " + std::to_string(g) + " is there twice.");
    }
    // Goes through the named groups, not through entries, because a group whose rows all lack a
    // position has no entry there yet; the lookup then creates an empty one.
    for (const int g : named) {
        const auto& byPosition = entries[g];
        if (members) {
            std::vector<Member> list;
            std::uint32_t expected = 1;
            for (const auto& [where, r] : byPosition) {
                // Positions are sorted, unique and at least 1, so a mismatch means a gap. With 1,
                // 2, 4 the third step expects 3 and meets 4; the increment has already run, so
                // expected - 1 names the missing 3.
                if (where.second != expected++) {
                    refusals.push_back(lineOf(r) + ": group " + std::to_string(g) +
                                       " has no entry at position " + std::to_string(expected - 1) +
                                       ".");
                    break;
                }
                const auto c = numberInCell(cell(rows[r], "count"));
                const auto e = numberInCell(cell(rows[r], "enemy"));
                if (!c || *c > 255)
                    refusals.push_back(lineOf(r) + " count: " + inQuotes(cell(rows[r], "count")) +
                                       " is not a count from 0 to 255.");
                else if (!e || *e > 0xFFFF)
                    refusals.push_back(lineOf(r) + " enemy: " + inQuotes(cell(rows[r], "enemy")) +
                                       " is not a number from 0 to 65535.");
                else
                    list.push_back({static_cast<Byte>(*c), static_cast<std::uint16_t>(*e)});
            }
            m_members[g] = std::move(list);
            continue;
        }
        EncounterGroup changed = m_encounterGroups[static_cast<std::size_t>(g)];
        if (!changed.damage.empty() && byPosition.empty())
            continue; // a damaged group as an export writes it: nothing asked
        if (!changed.damage.empty()) {
            refusals.push_back(key + ": encounter group " + std::to_string(g) +
                               " cannot be edited: " + changed.damage + ".");
            continue;
        }
        // The file gives each list it names whole; a list it names no entry of is left as the
        // image holds it.
        const EncounterGroup image = changed;
        // Clearing happens once per row, which is harmless as nothing has been added yet. If the
        // image's list A has three entries and the file gives A1 and A2, the list ends with two;
        // with no B row, list B stays.
        for (const auto& [where, r] : byPosition)
            (where.first == 'A' ? changed.listA : changed.listB).clear();
        // The flag and the chances from the group's first row.
        {
            // The lookup can't fail: a group enters named and firstRow together.
            const std::size_t r = firstRow.at(g);
            for (const auto& [name, most] :
                 {std::pair{"event_flag", 0xFFFFu}, std::pair{"chance", 255u},
                  std::pair{"alternative_chance", 255u}}) {
                const std::string text = cell(rows[r], name);
                // A blank cell and a missing column both arrive as empty text and keep the image's
                // value, so clearing a chance cell does not set it to 0.
                if (empty(text))
                    continue;
                const auto x = numberInCell(text);
                if (!x || *x > most) {
                    refusals.push_back(lineOf(r) + " " + name + ": " + inQuotes(text) +
                                       " is not a number from 0 to " + std::to_string(most) + ".");
                    continue;
                }
                if (std::string_view(name) == "event_flag")
                    changed.eventFlag = static_cast<std::uint16_t>(*x);
                else if (std::string_view(name) == "chance")
                    changed.chance = static_cast<Byte>(*x);
                else
                    changed.alternativeChance = static_cast<Byte>(*x);
            }
        }
        // The two lists count separately, each from 1. A gap in one ends the loop for the group:
        // with A1 and A3, the refusal names position 2 and the rows of list B are not looked at.
        std::map<char, std::uint32_t> expected{{'A', 1}, {'B', 1}};
        for (const auto& [where, r] : byPosition) {
            if (where.second != expected[where.first]++) {
                refusals.push_back(lineOf(r) + ": list " + std::string(1, where.first) +
                                   " of encounter group " + std::to_string(g) +
                                   " has no entry at position " +
                                   std::to_string(expected[where.first] - 1) + ".");
                break;
            }
            // A column the file leaves out keeps the image's value of the entry there.
            const std::vector<Weighted>& was = where.first == 'A' ? image.listA : image.listB;
            // The image's entry at the same position, or null where the file extends the list.
            // Positions count from 1, hence the subtraction.
            const Weighted* before = where.second <= was.size() ? &was[where.second - 1] : nullptr;
            const std::size_t row = r; // a lambda may not name a structured binding
            const auto valueOf = [&](const char* name) -> std::optional<std::uint32_t> {
                // A column that is present decides alone: a blank cell in it gives no number and
                // is refused below, and does not fall back on the image's value.
                if (column.contains(name))
                    return numberInCell(cell(rows[row], name));
                if (!before)
                    return std::nullopt;
                return std::string_view(name) == "weight" ? std::uint32_t{before->weight}
                                                          : std::uint32_t{before->group};
            };
            const auto w = valueOf("weight");
            const auto b = valueOf("battle_group");
            // A new entry has no old value to borrow, so both columns must be there. If list A has
            // two entries and the file has a weight column but no battle_group, A2 can be changed,
            // but A3 is refused here with its own message instead of one quoting an empty cell.
            if ((!column.contains("weight") && !before) ||
                (!column.contains("battle_group") && !before)) {
                refusals.push_back(lineOf(r) + ": list " + std::string(1, where.first) +
                                   " position " + std::to_string(where.second) +
                                   " of encounter "
                                   "group " +
                                   std::to_string(g) +
                                   " is a new entry: it needs its weight and its battle group.");
                continue;
            }
            if (!w || *w > 255)
                refusals.push_back(lineOf(r) + " weight: " + inQuotes(cell(rows[r], "weight")) +
                                   " is not a number from 0 to 255.");
            else if (!b || *b > 0xFFFF)
                refusals.push_back(lineOf(r) +
                                   " battle_group: " + inQuotes(cell(rows[r], "battle_group")) +
                                   " is not a number from 0 to 65535.");
            else
                (where.first == 'A' ? changed.listA : changed.listB)
                    .push_back({static_cast<Byte>(*w), static_cast<std::uint16_t>(*b)});
        }
        m_groups[g] = std::move(changed);
    }
}

// Compares the stored edits with the image's lists and gathers the writes for what differs. The
// object itself is not changed, and each edit is planned against the lists as they were read, not
// against edits planned before it.
EncounterEdits::Planned EncounterEdits::plan() const
{
    Planned planned;
    const auto take = [&planned](Plan p) {
        planned.refusals.insert(planned.refusals.end(), p.refusals.begin(), p.refusals.end());
        // Moving the writes out leaves the vector at its old size, so the test for empty after the
        // loop still tells whether this plan had writes.
        for (PendingWrite& w : p.step.writes)
            planned.writes.push_back(std::move(w));
        if (p.ok() && !p.step.writes.empty())
            planned.records.insert(planned.records.end(), p.step.records.begin(),
                                   p.step.records.end());
    };
    for (const auto& [group, members] : m_members) {
        const MemberList& now = m_lists[static_cast<std::size_t>(group)];
        if (now.damage.empty() && now.members == members)
            continue; // unchanged: nothing to write, even where the list could not grow
        if (!now.damage.empty() && members.empty())
            continue; // a damaged list as an export writes it: no entries, nothing asked
        take(planMembers(m_lists, group, members));
    }
    for (const auto& [number, changed] : m_groups) {
        const EncounterGroup& now = m_encounterGroups[static_cast<std::size_t>(number)];
        // A list counts as changed only where its chance is not 0. With both chances of list A at
        // 0, a file that differs in list A alone causes no write; lowering the chance from 5 to 0
        // is still planned, because the chances themselves differ.
        if (now.eventFlag == changed.eventFlag && now.chance == changed.chance &&
            now.alternativeChance == changed.alternativeChance &&
            (changed.chance == 0 || now.listA == changed.listA) &&
            (changed.alternativeChance == 0 || now.listB == changed.listB))
            continue;
        take(planEncounterGroup(m_encounterGroups, changed));
    }
    // The map goes to the planner in one call with all the cells read, those equal to the image
    // included.
    if (!m_cells.empty())
        take(planMapCells(m_game, m_cells));
    {
        std::vector<PendingWrite> writes;
        std::vector<int> areas;
        // Placements report straight into the shared refusals, so a refusal there also clears the
        // writes of the other sets below.
        m_placements.plan(writes, areas, planned.refusals);
        for (PendingWrite& w : writes)
            planned.writes.push_back(std::move(w));
        planned.records.insert(planned.records.end(), areas.begin(), areas.end());
    }
    // Records from all sets end up in one list that does not say which set a number belongs to, so
    // they are kept only when exactly one set was read.
    if (m_sets.size() != 1)
        planned.records.clear();
    // The plan is all or nothing: one refused edit drops the writes of the others too, so a caller
    // never gets half an import to apply.
    if (!planned.refusals.empty())
        planned.writes.clear();
    return planned;
}

} // namespace tervik::encounters
