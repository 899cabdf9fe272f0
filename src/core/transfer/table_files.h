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

// RFC 4180, UTF-8: a header row (number, then the field keys in the description's order), then
// one row per record, numbered as the game numbers them. A list field as "N: label", a value
// without a row as the bare number.
[[nodiscard]] std::string exportCsv(const compare::ImageSnapshot& image,
                                    const tables::TableDescription& table);
// {"format": "tervik-tables", "version": 1, "tables": {"enemies": [{"number": 1, ...}, ...]}}:
// numbers and list fields as JSON numbers, names and text addresses as strings.
[[nodiscard]] std::string exportJson(const compare::ImageSnapshot& image,
                                     const std::vector<const tables::TableDescription*>& tables);

// What an import would do: the records whose bytes change, as one step of the history, and the
// changes in the words of the comparison; or why it cannot be done.
struct ImportPlan
{
    WriteSet step;                        // what = "import"; empty when nothing changes
    std::vector<compare::Change> changes; // in table, record, field order
    std::size_t changedRecords = 0;
    std::vector<std::string> refusals; // at most kShownRefusals, each a whole sentence
    std::size_t refusalCount = 0;      // all of them
    [[nodiscard]] bool ok() const { return refusalCount == 0; }
};
inline constexpr std::size_t kShownRefusals = 50;

// Reads a CSV or JSON table file against the image. The file may name any records and any
// fields (the number column is required); what it does not name keeps the image's value. A CSV
// names its table by tableKey, or by a header whose columns are fields of exactly one table.
// Every cell is checked by the editors' rules before anything is planned.
[[nodiscard]] ImportPlan planImport(const compare::ImageSnapshot& image, std::string_view contents,
                                    Format format, std::string_view tableKey = {});

// Stores one cell's text into a record by the field's rules (a number, a text address, a name,
// "N", "N: label" or a label only one row has); empty when stored, else why not, to follow the
// quoted cell.
[[nodiscard]] std::string storeCell(const tables::Field& field, std::string_view text,
                                    std::vector<Byte>& record, const tables::NameLists& names);

// "3 fields in 2 records changed"
[[nodiscard]] std::string importSummary(const ImportPlan& plan);

} // namespace tervik::transfer
