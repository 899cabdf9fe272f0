// tervik-cli refs: what uses a record, and the records nothing uses.
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/encounters/encounter_changes.h"
#include "core/links/link_index.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tervik::cli {

namespace {

// The range of a table's numbers, for a refusal.
bool knownRecord(const std::string& table, int number, std::string& range)
{
    if (table == encounters::kEncounterGroupsKey) {
        range = "0 to 202";
        return number >= 0 && number <= 202;
    }
    const tables::TableDescription* t = tables::findTable(table);
    if (!t)
        return false;
    range = std::to_string(t->firstNumber) + " to " + std::to_string(t->lastNumber());
    return number >= t->firstNumber && number <= t->lastNumber();
}

} // namespace

int refs(const std::string& imagePath, const std::string& table, int number,
         const std::string& unusedTable, bool json, std::ostream& out, std::ostream& err)
{
    const std::string& key = unusedTable.empty() ? table : unusedTable;
    if (!links::LinkIndex::isTarget(key)) {
        err << "tervik-cli: nothing links to the records of \"" << key
            << "\" (the tables that are linked to: items, battle_actions, enemies, psi, "
               "battle_entries, encounter_groups).\n";
        return kExitRefused;
    }
    std::string range;
    if (unusedTable.empty() && !knownRecord(key, number, range)) {
        err << "tervik-cli: " << key << " has no record " << number << " (its records: " << range
            << ").\n";
        return kExitRefused;
    }
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    const auto read = links::LinkIndex::readerOf(image->game());
    links::LinkIndex index;
    index.build(read);
    if (!unusedTable.empty()) {
        const std::vector<int> numbers = index.unused(key);
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const int n : numbers) {
            const std::string name = links::userName(links::Use{key, n, {}}, read, image->names());
            records.push_back({{"number", n}, {"name", name}});
            if (!json)
                out << key << " " << n << (name.empty() ? "" : " " + name) << "\n";
        }
        if (json) {
            nlohmann::ordered_json document = {
                {"table", key}, {"unused", numbers}, {"records", records}};
            document["note"] = std::string("Each is ") + links::kScriptsNote + ".";
            out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            return kExitSame;
        }
        if (numbers.empty())
            out << "Every record of " << key << " is used.\n";
        else
            out << numbers.size() << (numbers.size() == 1 ? " record" : " records") << ", each "
                << links::kScriptsNote << ".\n";
        return kExitSame;
    }
    const std::vector<links::Use> uses = index.usesOf(key, number);
    nlohmann::ordered_json document = {
        {"table", key}, {"number", number}, {"uses", nlohmann::ordered_json::array()}};
    for (const links::Use& use : uses) {
        const std::string name = links::userName(use, read, image->names());
        if (json) {
            document["uses"].push_back({{"table", use.table},
                                        {"number", use.number},
                                        {"name", name},
                                        {"field", use.field}});
        } else {
            out << links::useWords(use, name) << "\n";
        }
    }
    if (json)
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else
        out << uses.size() << (uses.size() == 1 ? " use" : " uses") << "\n";
    return kExitSame;
}

} // namespace tervik::cli
