#pragma once

#include "core/history/image_history.h"
#include "core/tables/field.h"

#include <string>
#include <vector>

namespace tervik::history {

// One step of the history in the words of the changes report.
struct StepWords
{
    std::string what;  // "Apply", "Undo", "Redo", "Revert", "Import"
    std::string table; // the table's title, "Enemies"; empty for several tables
    // "1 Insane Cultist", "1 Insane Cultist, 2 Spook", "... and 227 more"; for several tables
    // "233 records in 2 tables"
    std::string records;
    std::vector<std::string> fieldChanges;     // "hp 94 -> 120"
    [[nodiscard]] std::string changes() const; // "hp 94 -> 120; exp 353 -> 400"
    // The first of them, then "and N more": "hp 94 -> 120; exp 353 -> 400 and 228 more"
    [[nodiscard]] std::string summary(std::size_t shown = 10) const;
    // "Enemies 1 Insane Cultist"
    [[nodiscard]] std::string subject() const;
};

// The words of a step: its record bytes before and after it are the image's bytes now with the
// step's own before- and after-bytes put in, so that later steps do not blur it.
[[nodiscard]] StepWords describeStep(const Entry& entry, const RomFile& rom,
                                     const tables::NameLists& names);

// The names the lists of the image show now, read in one go.
[[nodiscard]] tables::NameLists currentNames(const RomFile& rom);

} // namespace tervik::history
