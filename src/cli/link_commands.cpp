// tervik-cli refs: what uses a record, and the records nothing uses.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/encounters/encounter_changes.h"
#include "core/links/link_index.h"

#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace tervik::cli {

namespace {

// The range of a table's numbers, for a refusal.
bool knownRecord(const std::string& table, int number, std::string& range)
{
    // Encounter groups are answered here, with both ends included, before the tables are searched:
    // 0 and 202 are known, -1 and 203 are not.
    if (table == encounters::kEncounterGroupsKey) {
        range = "0 to 202";
        return number >= 0 && number <= 202;
    }
    const tables::TableDescription* t = tables::findTable(table);
    if (!t)
        return false;
    // The range is set before the number is judged, so the caller can name it in the refusal. It
    // stays empty only for a table that is not found.
    range = std::to_string(t->firstNumber) + " to " + std::to_string(t->lastNumber());
    return number >= t->firstNumber && number <= t->lastNumber();
}

} // namespace

// Answers one of two questions. With unusedTable set it lists the records of that table nothing
// uses, and table and number are ignored; otherwise it lists what uses the one record.
int refs(const std::string& imagePath, const std::string& table, int number,
         const std::string& unusedTable, bool json, std::ostream& out, std::ostream& err)
{
    const std::string& key = unusedTable.empty() ? table : unusedTable;
    // The key and the number are checked before the image is loaded, so a mistyped command is
    // refused without opening the file.
    if (!links::LinkIndex::isTarget(key)) {
        err << "tervik-cli: nothing links to the records of \"" << key
            << "\" (the tables that are linked to: items, battle_actions, enemies, psi, "
               "battle_entries, encounter_groups).\n";
        return kExitRefused;
    }
    std::string range;
    // The number matters only when one record is asked about. For --unused it is still the default
    // 0 and must not be judged.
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
    // Needed once before either question; both unused and usesOf are answered from the built
    // index.
    index.build(read);
    if (!unusedTable.empty()) {
        const std::vector<int> numbers = index.unused(key);
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const int n : numbers) {
            // userName wants a Use, so one is made up for the record itself, with its field left
            // empty, just to get the name.
            const std::string name = links::userName(links::Use{key, n, {}}, read, image->names());
            records.push_back({{"number", n}, {"name", name}});
            // Text lines go out as the loop runs, while the JSON waits for the whole array. A
            // record without a name is printed as key and number alone, with no trailing space.
            if (!json)
                out << key << " " << n << (name.empty() ? "" : " " + name) << "\n";
        }
        if (json) {
            nlohmann::ordered_json document = {
                {"table", key}, {"unused", numbers}, {"records", records}};
            // Puts into the document the same reservation that the text gives in its last line, so
            // a program reading the JSON gets it too.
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
    // May well be empty: the JSON then has an empty "uses" array, the text says "0 uses", and the
    // exit status is 0 either way.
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

void addRefsCommand(CLI::App& app, CommandSet& commands)
{
    struct Refs
    {
        std::string image;
        std::string table;
        // The default cannot be taken for a wish to see record 0, because TABLE without NUMBER is
        // refused while parsing.
        int number = 0;
        std::string unused;
        bool json = false;
    };
    const auto r = std::make_shared<Refs>();
    CLI::App* refsCommand =
        app.add_subcommand("refs", "what uses a record: every field and list that points at it");
    refsCommand->add_option("IMAGE", r->image, "the image")->required();
    CLI::Option* tableOption = refsCommand->add_option("TABLE", r->table, "the table's key");
    CLI::Option* numberOption = refsCommand->add_option("NUMBER", r->number, "the record's number");
    CLI::Option* unusedOption =
        refsCommand->add_option("--unused", r->unused, "the records of this table nothing uses");
    // These rules let CLI11 turn down mixed forms such as "items 5 --unused psi" before the action
    // runs, so refs never has to choose between two questions.
    tableOption->excludes(unusedOption);
    numberOption->excludes(unusedOption);
    tableOption->needs(numberOption);
    refsCommand->add_flag("--json", r->json, "print one JSON document");
    refsCommand->footer("Exit status: 0 listed, 2 refused.");
    commands.add(refsCommand, [r](std::ostream& out, std::ostream& err) {
        // The parser cannot demand one of the two forms, as each is optional by itself, so a
        // command line with neither is caught here. Otherwise refs would get an empty key.
        if (r->table.empty() && r->unused.empty()) {
            err << "tervik-cli: refs takes TABLE NUMBER, or --unused TABLE.\n";
            return kExitRefused;
        }
        return refs(r->image, r->table, r->number, r->unused, r->json, out, err);
    });
}

} // namespace tervik::cli
