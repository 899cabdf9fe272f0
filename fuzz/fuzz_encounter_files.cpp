// The encounter data in table files: the input laid over the sample's encounter data as
// fuzz_encounter_input.h says, then the lists and groups it changed exported and imported back,
// in JSON and in CSV: no refusal and no change, whatever values the bytes hold. The words of
// what changed from the sample are made for every kind of damage, and an image compared with
// itself shows none.
#include "core/compare/image_snapshot.h"
#include "core/encounters/encounter_changes.h"
#include "core/encounters/encounter_files.h"
#include "core/transfer/table_files.h"
#include "fuzz_encounter_input.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

using namespace tervik;
using namespace tervik::encounters;

// The entries of a set's JSON export that name these groups, as a table file.
std::string filteredJson(std::span<const Byte> game, const char* key, const std::vector<int>& only)
{
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    const bool members = std::string_view(key) == kMembersKey;
    for (auto& entry : setJson(game, key)) {
        const int n = entry[members ? "group" : "number"].get<int>();
        if (std::binary_search(only.begin(), only.end(), n))
            entries.push_back(std::move(entry));
    }
    nlohmann::ordered_json document = {{"tables", {{key, std::move(entries)}}}};
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The header and the rows of a set's CSV export whose first cell names one of these groups.
std::string filteredCsv(std::span<const Byte> game, const char* key, const std::vector<int>& only)
{
    const std::string all = setCsv(game, key);
    std::string kept;
    std::size_t start = 0;
    bool header = true;
    while (start < all.size()) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line(all.data() + start, end - start);
        int n = -1;
        if (!header)
            n = std::atoi(std::string(line.substr(0, line.find(','))).c_str());
        if (header || std::binary_search(only.begin(), only.end(), n)) {
            kept.append(line);
            kept += '\n';
        }
        header = false;
        start = end + 1;
    }
    return kept;
}

void run(std::span<const std::uint8_t> input)
{
    const fuzz::Changed c = fuzz::changedLists(fuzz::layInput(input));
    const std::vector<Byte>& g = fuzz::game();
    (void)encounterChanges(fuzz::sampleGame(), g, {}, {});
    TERVIK_FUZZ_CHECK(encounterChanges(g, g, {}, {}).empty());
    if (c.listNumbers.empty() && c.groupNumbers.empty())
        return;
    // The map, which the input does not reach, is left to the unit tests.
    const compare::ImageSnapshot image =
        compare::ImageSnapshot::fromGame(g, ImageLayout::CopierHeader, "fuzz.smc");
    for (const auto& [key, only] : {std::pair{kMembersKey, &c.listNumbers},
                                    std::pair{kEncounterGroupsKey, &c.groupNumbers}}) {
        if (only->empty())
            continue;
        const transfer::ImportPlan json = transfer::planImport(
            image, filteredJson(image.game(), key, *only), transfer::Format::Json);
        TERVIK_FUZZ_CHECK(json.ok(), json.refusals.empty() ? std::string() : json.refusals.front());
        TERVIK_FUZZ_CHECK(json.step.writes.empty(), key);
        const transfer::ImportPlan csv = transfer::planImport(
            image, filteredCsv(image.game(), key, *only), transfer::Format::Csv, key);
        TERVIK_FUZZ_CHECK(csv.ok(), std::string(key) + ": " +
                                        (csv.refusals.empty() ? "" : csv.refusals.front()));
        TERVIK_FUZZ_CHECK(csv.step.writes.empty(), key);
    }
}

} // namespace

TERVIK_FUZZ_TARGET(run)
