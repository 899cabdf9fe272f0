#pragma once

#include "core/compare/image_diff.h"
#include "core/compare/image_snapshot.h"
#include "core/image/rom_file.h"
#include "core/tables/field.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervik::transfer {

// Whole tables as files: CSV for spreadsheets, JSON for scripts. Every cell holds a field's value
// as the form shows it, so an export holds every byte of every record.
enum class Format
{
    Csv,
    Json,
};

// The format a file name's extension names (.csv, .json), or none.
[[nodiscard]] std::optional<Format> formatOfPath(std::string_view path);

// Both exports take tables the image holds (ImageSnapshot::holds); the callers refuse the others
// with ImageSnapshot::pastTheEnd.
// RFC 4180, UTF-8: a header row (number, then the field keys in the description's order), then
// one row per record, numbered as the game numbers them. A list field as "N: label", a value
// without a row as the bare number.
[[nodiscard]] std::string exportCsv(const compare::ImageSnapshot& image,
                                    const tables::TableDescription& table);
// {"format": "tervik-tables", "version": 1, "tables": {"enemies": [{"number": 1, ...}, ...]}}:
// numbers and list fields as JSON numbers, names and text addresses as strings; then the sets
// of the encounter data named (battle_members, encounter_groups, encounter_map).
[[nodiscard]] std::string exportJson(const compare::ImageSnapshot& image,
                                     const std::vector<const tables::TableDescription*>& tables,
                                     const std::vector<std::string>& encounterSets = {});
// A set of the encounter data as CSV.
[[nodiscard]] std::string exportSetCsv(const compare::ImageSnapshot& image, const std::string& set);
// The keys of the encounter data's sets, in the order files hold them.
[[nodiscard]] const std::vector<std::string>& encounterSets();

// What an import would do: the records whose bytes change, as one step of the history, and the
// changes in the words of the comparison; or why it cannot be done.
struct ImportPlan
{
    WriteSet step;                        // what = "import"; empty when nothing changes
    std::vector<compare::Change> changes; // in table, record, field order
    // The member lists, encounter groups and map cells it changes.
    std::vector<encounters::EncounterChange> encounterChanges;
    std::size_t changedRecords = 0;
    std::vector<std::string> refusals; // at most kShownRefusals, each a whole sentence
    std::size_t refusalCount = 0;      // all of them
    // A CSV header that fits several tables: their keys, for the user to choose from.
    std::vector<std::string> fittingTables;
    // The CSV columns that are no field of the table: refused, or ignored when asked.
    std::vector<std::string> unknownColumns;
    // Records whose bytes are read otherwise after it (an NPC's type changed): a sentence each.
    std::vector<std::string> notes;
    [[nodiscard]] bool ok() const { return refusalCount == 0; }
};
inline constexpr std::size_t kShownRefusals = 50;

// Reads a CSV or JSON table file against the image. The file may name any records and any
// fields (the number column is required); what it does not name keeps the image's value. A CSV
// names its table by tableKey, or by a header whose columns are fields of exactly one table.
// A CSV is read as spreadsheets write it: a byte-order mark, a semicolon or a tab for a comma
// (told by the header line), empty rows, header names in any case or as the fields' labels,
// addresses without their leading zeros. Every cell is checked by the editors' rules before
// anything is planned. Columns that are no field are refused unless ignoreUnknownColumns.
[[nodiscard]] ImportPlan planImport(const compare::ImageSnapshot& image, std::string_view contents,
                                    Format format, std::string_view tableKey = {},
                                    bool ignoreUnknownColumns = false);
// Stores one cell's text into a record by the field's rules (a number, a text address, a name,
// "N", "N: label" or a label only one row has); empty when stored, else why not, to follow the
// quoted cell.
[[nodiscard]] std::string storeCell(const tables::Field& field, std::string_view text,
                                    std::vector<Byte>& record, const tables::NameLists& names);

// "3 fields in 2 records changed"
[[nodiscard]] std::string importSummary(const ImportPlan& plan);
// What it changes, without a verb: "2 fields in 1 record; 3 changes to the encounter data".
[[nodiscard]] std::string importChanges(const ImportPlan& plan);

} // namespace tervik::transfer
