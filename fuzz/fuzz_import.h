#pragma once

// CSV and JSON import against the sample image: a refused file plans no write; an accepted one,
// written to a scratch copy, leaves exactly the bytes the plan says; importing the same file
// again, or an export of what it wrote, changes nothing more.
#include "core/compare/image_snapshot.h"
#include "core/image/rom_file.h"
#include "core/transfer/table_files.h"
#include "fuzz_support.h"

#include <algorithm>

namespace tervik::fuzz {

inline const compare::ImageSnapshot& sampleSnapshot()
{
    static const compare::ImageSnapshot image = compare::ImageSnapshot::fromGame(
        std::vector<Byte>(sampleImage().begin() + 512, sampleImage().end()),
        ImageLayout::CopierHeader, "sample.smc");
    return image;
}

inline void checkImport(std::span<const std::uint8_t> input, transfer::Format format)
{
    std::string key;
    std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    // A CSV's first byte may name its table, as --table does.
    if (format == transfer::Format::Csv && !text.empty() &&
        static_cast<unsigned char>(text[0]) < 32) {
        const auto& all = tables::allTables();
        const std::size_t k = static_cast<unsigned char>(text[0]);
        if (k < all.size())
            key = all[k]->key;
        else if (k - all.size() < transfer::encounterSets().size())
            key = transfer::encounterSets()[k - all.size()];
        text.remove_prefix(1);
    }
    const compare::ImageSnapshot& image = sampleSnapshot();
    const transfer::ImportPlan plan = transfer::planImport(image, text, format, key);
    if (!plan.ok()) {
        TERVIK_FUZZ_CHECK(plan.step.writes.empty());
        TERVIK_FUZZ_CHECK(!plan.refusals.empty());
        return;
    }
    if (plan.step.writes.empty())
        return;
    const compare::ImageSnapshot after = image.patched(plan.step.writes);
    const transfer::ImportPlan again = transfer::planImport(after, text, format, key);
    TERVIK_FUZZ_CHECK(again.ok(), again.refusals.empty() ? std::string() : again.refusals.front());
    TERVIK_FUZZ_CHECK(again.step.writes.empty());

    // An export of the tables it wrote, imported again, changes nothing.
    std::vector<const tables::TableDescription*> written;
    if (const tables::TableDescription* t = tables::findTable(plan.step.table))
        written = {t};
    else if (plan.step.table.empty())
        written = tables::allTables();
    if (!written.empty()) {
        const std::string exported = format == transfer::Format::Csv
                                         ? transfer::exportCsv(after, *written.front())
                                         : transfer::exportJson(after, written);
        const transfer::ImportPlan round =
            transfer::planImport(after, exported, format, written.front()->key);
        TERVIK_FUZZ_CHECK(round.ok(),
                          round.refusals.empty() ? std::string() : round.refusals.front());
        TERVIK_FUZZ_CHECK(round.step.writes.empty());
    }

    // Real writes to a scratch copy: exactly what the plan says.
    const std::string path = writeScratch("import.smc", sampleImage());
    {
        RomFile::Opened opened = RomFile::open(path);
        TERVIK_FUZZ_CHECK(opened.file != nullptr, opened.error);
        const RomStatus status = opened.file->commit(plan.step);
        TERVIK_FUZZ_CHECK(status.ok(), status.reason());
    }
    const std::vector<Byte> file = readFile(path);
    TERVIK_FUZZ_CHECK(file.size() == sampleImage().size());
    TERVIK_FUZZ_CHECK(std::equal(after.game().begin(), after.game().end(), file.begin() + 512));
}

} // namespace tervik::fuzz
