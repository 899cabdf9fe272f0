#include "core/history/step_words.h"

#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_record.h"
#include "core/tables/psi/psi_names.h"

#include <algorithm>

namespace tervik::history {

namespace {

std::string capitalised(std::string word)
{
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Puts the bytes of spans that fall into a record into its copy.
void patch(std::vector<Byte>& record, RomPosition first, const std::vector<Span>& spans, bool after)
{
    const auto size = static_cast<std::int32_t>(record.size());
    for (const Span& s : spans) {
        const std::vector<Byte>& bytes = after ? s.after : s.before;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::int32_t at = (s.position + static_cast<std::int32_t>(k)) - first;
            if (at >= 0 && at < size)
                record[static_cast<std::size_t>(at)] = bytes[k];
        }
    }
}

} // namespace

std::string StepWords::changes() const
{
    std::string text;
    for (const std::string& change : fieldChanges)
        text += (text.empty() ? "" : "; ") + change;
    return text;
}

std::string StepWords::subject() const
{
    if (table.empty())
        return records;
    return records.empty() ? table : table + " " + records;
}

tables::NameLists currentNames(const RomFile& rom)
{
    std::vector<Byte> items(static_cast<std::size_t>(items::kItemCount * items::kRecordSize));
    std::vector<Byte> enemies(
        static_cast<std::size_t>(enemies::kEnemyCount * enemies::kRecordSize));
    std::vector<Byte> psi(static_cast<std::size_t>(psi::kEntryCount * psi::kEntrySize));
    (void)rom.read(items::recordPosition(items::kFirstItem), items);
    (void)rom.read(enemies::kTablePosition, enemies);
    (void)rom.read(psi::kTablePosition, psi);
    return tables::NameLists(items, enemies, psi);
}

StepWords describeStep(const Entry& entry, const RomFile& rom, const tables::NameLists& names)
{
    StepWords words;
    words.what = capitalised(entry.what);
    const tables::TableDescription* table = tables::findTable(entry.table);
    if (entry.what == "checksum") {
        words.records = "the image's checksum";
        return words;
    }
    if (!table) {
        words.records = std::to_string(entry.records.size()) + " records";
        return words;
    }
    words.table = table->title;
    constexpr std::size_t kNamedRecords = 3;
    for (std::size_t i = 0; i < entry.records.size(); ++i) {
        const int number = entry.records[i];
        if (number < table->firstNumber || number > table->lastNumber())
            continue;
        const RomPosition first = table->recordPosition(number);
        std::vector<Byte> now(static_cast<std::size_t>(table->recordSize));
        (void)rom.read(first, now);
        std::vector<Byte> before = now;
        std::vector<Byte> after = now;
        patch(before, first, entry.spans, false);
        patch(after, first, entry.spans, true);
        if (i < kNamedRecords) {
            const std::string name = table->recordName(number, after, names);
            words.records +=
                (i == 0 ? "" : ", ") + std::to_string(number) + (name.empty() ? "" : " " + name);
        } else if (i == kNamedRecords) {
            words.records +=
                " and " + std::to_string(entry.records.size() - kNamedRecords) + " more";
        }
        const std::string prefix =
            entry.records.size() > 1 ? std::to_string(number) + " " : std::string();
        for (const tables::Field& field : table->fields) {
            const auto a = field.bytes(before);
            const auto b = field.bytes(after);
            if (std::equal(a.begin(), a.end(), b.begin()))
                continue;
            words.fieldChanges.push_back(prefix + field.key + " " +
                                         field.displayText(before, names) + " -> " +
                                         field.displayText(after, names));
        }
    }
    return words;
}

} // namespace tervik::history
