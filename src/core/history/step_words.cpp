/*
 * Turns a recorded step into the words that name its records and tell each change as old -> new.
 * describeStep picks one of four ways: the checksum alone, encounter data, several tables, or one
 * known table. The record and encounter cases share one method: take the bytes from a HistoryView,
 * copy them twice, put the step's before-bytes into one copy and its after-bytes into the other,
 * and compare. The view lays bytes from before later steps over a block cache of the file. To walk
 * a history newest first, describe a step and only then call stepBack with it, since the next
 * older step is read through what that leaves.
 */
#include "core/history/step_words.h"

#include "core/encounters/encounter_changes.h"
#include "core/image/image_facts.h"

#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_record.h"
#include "core/tables/psi/psi_names.h"

#include <algorithm>

namespace tervik::history {

namespace {

// Only a first letter from a to z is changed, so "apply" gives "Apply"; an empty word or any other
// first character comes back as it was.
std::string capitalised(std::string word)
{
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Puts the bytes of spans that fall into a record into its copy.
void patch(std::vector<Byte>& record, RomPosition first, const std::vector<Span>& spans, bool after)
{
    // A span may start before the record or run past it, so each byte is placed by itself and
    // those outside are dropped. With a record of 10 bytes at 1000 and a span of 4 bytes at 998,
    // the offsets are -2, -1, 0 and 1, and only the last two bytes land.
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

// A record as the step left it and as it was before the step: the image's bytes now with the
// step's own bytes put in, so that later steps do not blur it.
std::pair<std::vector<Byte>, std::vector<Byte>> recordAround(const tables::TableDescription& table,
                                                             int number, const Entry& entry,
                                                             const HistoryView& view)
{
    const RomPosition first = table.recordPosition(number);
    std::vector<Byte> now(static_cast<std::size_t>(table.recordSize));
    (void)view.read(first, now);
    // Both copies start from the same bytes, so they can differ only where the step's spans fall
    // into the record. This holds even when the read above fails, as its status is dropped.
    std::pair<std::vector<Byte>, std::vector<Byte>> record{now, now};
    patch(record.first, first, entry.spans, false);
    patch(record.second, first, entry.spans, true);
    return record;
}

// One takes the singular and every other count the plural, zero included: "1 record", "0 records".
std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The four bytes of the counting header's checksum and complement a step wrote, as "97B3 ->
// A2CD"; empty when it wrote none of them.
std::string checksumChange(const Entry& entry, const HistoryView& view)
{
    const RomFile& rom = view.rom();
    // Position 513 is offset 0 of the game image, so what lies before it is left out of the size
    // that helps choose the counting header.
    const std::int64_t gameSize = rom.size() - rom.fileOffset(RomPosition(513));
    Byte mapMode = 0;
    (void)view.read(
        RomPosition(static_cast<std::int32_t>(513 + kExHiRomHeaderOffset + kMapModeOffset)),
        std::span<Byte>(&mapMode, 1));
    // The subtraction gives the field's distance from the start of its header, which is then added
    // to the start of whichever header counts for this size and map mode.
    const RomPosition first(
        static_cast<std::int32_t>(513 + countingHeaderOffset(gameSize, mapMode) +
                                  (kChecksumComplementOffset - kHiRomHeaderOffset)));
    // Both ranges exclude their end. A span of 2 bytes at first - 2 ends just before the field and
    // does not touch it; one of 3 bytes there reaches its first byte and does.
    const bool touched = std::any_of(entry.spans.begin(), entry.spans.end(), [&](const Span& s) {
        return s.position < first + 4 &&
               first < s.position + static_cast<std::int32_t>(s.after.size());
    });
    if (!touched)
        return std::string();
    std::vector<Byte> now(4);
    (void)view.read(first, now);
    // A step may have written only some of the four bytes. The others come from the view on both
    // sides, so the words always get four whole bytes.
    std::vector<Byte> before = now;
    std::vector<Byte> after = now;
    patch(before, first, entry.spans, false);
    patch(after, first, entry.spans, true);
    return checksumChangeWords(before, after);
}

// Whether every byte a step wrote is of the checksum.
bool onlyChecksum(const Entry& entry, const HistoryView& view)
{
    if (checksumChange(entry, view).empty())
        return false;
    std::size_t bytes = 0;
    for (const Span& s : entry.spans)
        bytes += s.after.size();
    return bytes <= 4;
}

// Whether a span overlaps the stretch from kEncounterDataFirst up to, but not including,
// kEncounterDataEnd. Callers ask this first, so that steps elsewhere do not cost a read of the
// encounter stretch.
bool touchesEncounters(const Entry& entry)
{
    const RomPosition first(static_cast<std::int32_t>(513 + encounters::kEncounterDataFirst));
    const RomPosition end(static_cast<std::int32_t>(513 + encounters::kEncounterDataEnd));
    return std::any_of(entry.spans.begin(), entry.spans.end(), [&](const Span& s) {
        return s.position < end && first < s.position + static_cast<std::int32_t>(s.after.size());
    });
}

// The encounter data a step changed, from the image's bytes now with the step's own bytes put
// in. Only the stretch that holds the encounter data is read.
std::vector<encounters::EncounterChange>
encounterChangesOf(const Entry& entry, const HistoryView& view, const tables::NameLists& names)
{
    std::vector<Byte> before;
    // Without the stretch there is nothing to compare, so a failed read yields no changes and the
    // step is told without them.
    if (!encounters::readEncounterStretch(view.rom(), before).ok())
        return {};
    // The view's older bytes must go in before the step's own. Laid over afterwards, a later
    // step's before-byte, which is normally this step's after-byte, would replace the old value in
    // the first copy and hide the change.
    view.overlay(before);
    std::vector<Byte> after = before;
    // With 513 as the start, an index into the copy is a game-image offset, as overlay has it too.
    // Span bytes beyond the stretch are dropped by patch.
    patch(before, RomPosition(513), entry.spans, false);
    patch(after, RomPosition(513), entry.spans, true);
    return encounters::encounterChanges(before, after, names.enemyNames(), names.enemyNames());
}

// A step over several tables (an import of every table, a revert across tables): its records
// are found from its positions, and each change is named with its table and record.
void describeSeveralTables(const Entry& entry, const HistoryView& view,
                           const tables::NameLists& names, StepWords& words)
{
    std::vector<std::pair<const tables::TableDescription*, int>> touched;
    for (const Span& s : entry.spans) {
        for (std::size_t k = 0; k < s.after.size(); ++k) {
            const RomPosition at = s.position + static_cast<std::int32_t>(k);
            for (const tables::TableDescription* t : tables::allTables()) {
                const std::int32_t offset = at - t->firstRecord;
                // Offsets run from 0 up to the table's whole length, end excluded. A byte that
                // lies in no table adds no record.
                if (offset < 0 || offset >= t->recordSize * t->count)
                    continue;
                // Whole division finds the record: with records of 10 bytes and a first number of
                // 1, offset 25 gives 1 + 25 / 10 = 3.
                const std::pair record{t, t->firstNumber + offset / t->recordSize};
                if (std::find(touched.begin(), touched.end(), record) == touched.end())
                    touched.push_back(record);
                // A byte is counted for one table only, the first in the order of allTables that
                // holds it.
                break;
            }
        }
    }
    // Records were found in the order of the spans; the words list them by the order of allTables
    // and, within a table, by number.
    std::sort(touched.begin(), touched.end(), [](const auto& a, const auto& b) {
        const auto& all = tables::allTables();
        const auto ia = std::find(all.begin(), all.end(), a.first);
        const auto ib = std::find(all.begin(), all.end(), b.first);
        return ia != ib ? ia < ib : a.second < b.second;
    });
    std::vector<std::string> tablesTouched;
    for (const auto& [table, number] : touched) {
        if (std::find(tablesTouched.begin(), tablesTouched.end(), table->key) ==
            tablesTouched.end())
            tablesTouched.push_back(table->key);
        const auto [before, after] = recordAround(*table, number, entry, view);
        // The fields are chosen from the record as the step left it, and both copies are read
        // through that same choice, so old and new values stand under one field key.
        for (const tables::Field* described : table->fieldsOf(after)) {
            const tables::Field& field = *described;
            const auto a = field.bytes(before);
            const auto b = field.bytes(after);
            // The bytes are compared, not the shown texts, so a changed field is listed even if
            // both values should read alike.
            if (std::equal(a.begin(), a.end(), b.begin()))
                continue;
            words.fieldChanges.push_back(table->key + " " + std::to_string(number) + " " +
                                         field.key + " " + field.displayText(before, names) +
                                         " -> " + field.displayText(after, names));
        }
    }
    // The encounter data's units count as records of their sets.
    std::size_t records = touched.size();
    if (touchesEncounters(entry)) {
        std::vector<std::pair<std::string, int>> units;
        for (const encounters::EncounterChange& c : encounterChangesOf(entry, view, names)) {
            words.fieldChanges.push_back(c.set + " " + c.words(true));
            // Several changes to one numbered unit of a set count as one record: two changes to
            // number 5 of a set add 1, not 2.
            const std::pair unit{c.set, c.number};
            if (std::find(units.begin(), units.end(), unit) == units.end())
                units.push_back(unit);
            if (std::find(tablesTouched.begin(), tablesTouched.end(), c.set) == tablesTouched.end())
                tablesTouched.push_back(c.set);
        }
        records += units.size();
    }
    // When the step's bytes match no table record and no encounter unit, the count falls back to
    // the records the entry itself names.
    if (records == 0)
        records = entry.records.size();
    // The number of tables is told only above one: "5 records in 2 tables", but "5 records" for a
    // single table, whose key still stands in front of each field change.
    words.records =
        plural(records, "record", "records") +
        (tablesTouched.size() > 1 ? " in " + plural(tablesTouched.size(), "table", "tables")
                                  : std::string());
}

// A step of the encounter data: the member lists, the encounter groups or the map.
void describeEncounterStep(const Entry& entry, const HistoryView& view,
                           const tables::NameLists& names, StepWords& words)
{
    words.table = encounters::setTitle(entry.table);
    const std::vector<encounters::EncounterChange> changes = encounterChangesOf(entry, view, names);
    // A map step is told by its number of cells alone; the other sets list their record numbers.
    if (entry.table == encounters::kMapKey) {
        words.records = plural(entry.records.size(), "cell", "cells");
    } else {
        constexpr std::size_t kNamedRecords = 3;
        // The loop runs one pass beyond the named records so that this pass can write the rest as
        // a count: 4, 7, 9, 12, 15 becomes "4, 7, 9 and 2 more", while exactly three records get
        // no tail.
        for (std::size_t i = 0; i < entry.records.size() && i <= kNamedRecords; ++i) {
            if (i == kNamedRecords) {
                words.records +=
                    " and " + std::to_string(entry.records.size() - kNamedRecords) + " more";
                break;
            }
            words.records += (i == 0 ? "" : ", ") + std::to_string(entry.records[i]);
        }
    }
    for (const encounters::EncounterChange& c : changes)
        words.fieldChanges.push_back(c.words(entry.records.size() > 1));
}

} // namespace

std::string StepWords::changes() const
{
    std::string text;
    for (const std::string& change : fieldChanges)
        text += (text.empty() ? "" : "; ") + change;
    return text;
}

std::string StepWords::summary(std::size_t shown) const
{
    std::string text;
    for (std::size_t i = 0; i < fieldChanges.size() && i < shown; ++i)
        text += (text.empty() ? "" : "; ") + fieldChanges[i];
    // The count is of the changes left out: 12 changes with shown at 10 give ten joined by "; "
    // and then " and 2 more".
    if (fieldChanges.size() > shown)
        text += " and " + std::to_string(fieldChanges.size() - shown) + " more";
    return text;
}

std::string StepWords::subject() const
{
    // The table's title is empty for a checksum step and for one over several tables, so there the
    // records' words stand alone.
    if (table.empty())
        return records;
    return records.empty() ? table : table + " " + records;
}

// The reads go straight to the file and not through a HistoryView, so the lists hold present names
// even when they are used to describe an old step. A failed read does not stop the others.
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

RomStatus HistoryView::read(RomPosition first, std::span<Byte> bytes) const
{
    constexpr std::int32_t kBlock = 16 * 1024;
    RomStatus status = RomStatus::success();
    const std::int32_t start = first.value();
    const auto length = static_cast<std::int32_t>(bytes.size());
    // Empty reads, negative starts and reads above 64 KiB bypass the blocks and go to the file
    // directly.
    bool cached = start >= 0 && length > 0 && length <= 4 * kBlock;
    for (std::int32_t block = start / kBlock; cached && block * kBlock < start + length; ++block) {
        auto it = m_blocks.find(block);
        if (it == m_blocks.end()) {
            std::vector<Byte> bytesOfBlock(static_cast<std::size_t>(kBlock));
            // A block that cannot be read whole is not kept. The whole request is then read
            // directly below, which replaces what earlier blocks had already copied and gives the
            // caller the file's own status.
            if (!m_rom.read(RomPosition(block * kBlock), bytesOfBlock).ok()) {
                cached = false; // the end of the file: read as asked
                break;
            }
            it = m_blocks.emplace(block, std::move(bytesOfBlock)).first;
        }
        // The part of the request inside this block. For 10 bytes at 16380, block 0 supplies 16380
        // to 16383 and block 1 supplies 16384 to 16389, which go to index 4 onwards.
        const std::int32_t from = std::max(start, block * kBlock);
        const std::int32_t to = std::min(start + length, (block + 1) * kBlock);
        std::copy(it->second.begin() + (from - block * kBlock),
                  it->second.begin() + (to - block * kBlock), bytes.begin() + (from - start));
    }
    if (!cached)
        status = m_rom.read(first, bytes);
    const RomPosition end = first + static_cast<std::int32_t>(bytes.size());
    // The older bytes go on last, over cached and direct reads alike. The blocks themselves keep
    // the file's bytes, so they stay usable when the view moves.
    for (auto it = m_before.lower_bound(first.value());
         it != m_before.end() && it->first < end.value(); ++it)
        bytes[static_cast<std::size_t>(it->first - first.value())] = it->second;
    return status;
}

void HistoryView::overlay(std::vector<Byte>& game) const
{
    const auto end = static_cast<std::int32_t>(513 + game.size());
    // The stretch must begin at game-image offset 0; entries below position 513 or past its end
    // are passed over.
    for (auto it = m_before.lower_bound(513); it != m_before.end() && it->first < end; ++it)
        game[static_cast<std::size_t>(it->first - 513)] = it->second;
}

void HistoryView::stepBack(const Entry& entry)
{
    for (const Span& s : entry.spans) {
        // Assignment replaces what a newer step left here. For a byte that went 10, 20, 30,
        // stepping back over the newer step stores 20 and over the older one 10, so the steps must
        // come newest first.
        for (std::size_t k = 0; k < s.before.size(); ++k)
            m_before[s.position.value() + static_cast<std::int32_t>(k)] = s.before[k];
    }
}

void HistoryView::stepUnder(const Entry& newer)
{
    for (const Span& s : newer.spans) {
        // Unlike the assignment in stepBack, emplace leaves a position that is already held. For
        // new steps 30 -> 40 and 40 -> 50 on an unheld byte, the first stores 30 and the second
        // changes nothing, which is why the oldest must come first.
        for (std::size_t k = 0; k < s.before.size(); ++k)
            m_before.emplace(s.position.value() + static_cast<std::int32_t>(k), s.before[k]);
    }
}

StepWords describeStep(const Entry& entry, const RomFile& rom, const tables::NameLists& names)
{
    // The view is made for this one call and has stepped over nothing, so no blocks are shared
    // between calls; for a whole list, one view passed along saves reading the file again.
    return describeStep(entry, HistoryView(rom), names);
}

StepWords describeStep(const Entry& entry, const HistoryView& view, const tables::NameLists& names)
{
    StepWords words;
    words.what = capitalised(entry.what);
    const tables::TableDescription* table = tables::findTable(entry.table);
    // Tested ahead of the table cases, so a step that counts as checksum only is never told as a
    // step over tables, whatever its key. The comparison uses the entry's own lower-case word, not
    // the capitalised one.
    if (entry.what == "checksum" || onlyChecksum(entry, view)) {
        words.records = "the image's checksum";
        words.checksumOnly = true;
        if (const std::string change = checksumChange(entry, view); !change.empty())
            words.fieldChanges.push_back(change);
        return words;
    }
    // Set keys are taken here before the null test below, which would otherwise be free to treat
    // them as a step over several tables.
    if (encounters::isSetKey(entry.table)) {
        describeEncounterStep(entry, view, names, words);
        return words;
    }
    if (!table) {
        describeSeveralTables(entry, view, names, words);
        // A patch writes the checksum beside the records: named as such.
        if (const std::string change = checksumChange(entry, view); !change.empty()) {
            words.records += " and the image's checksum";
            words.fieldChanges.push_back("the image's checksum " + change);
        }
        return words;
    }
    words.table = table->title;
    constexpr std::size_t kNamedRecords = 3;
    // All records are walked for their field changes, though only the first three are named. For
    // 230 records, the fourth pass adds " and 227 more" and later ones add only changes.
    for (std::size_t i = 0; i < entry.records.size(); ++i) {
        const int number = entry.records[i];
        // A number outside the table has no record to read, so it is passed over before its
        // position is worked out.
        if (number < table->firstNumber || number > table->lastNumber())
            continue;
        const auto [before, after] = recordAround(*table, number, entry, view);
        if (i < kNamedRecords) {
            // The name is asked for with the record as the step left it; where there is none, the
            // number stands alone.
            const std::string name = table->recordName(number, after, names);
            words.records +=
                (i == 0 ? "" : ", ") + std::to_string(number) + (name.empty() ? "" : " " + name);
        } else if (i == kNamedRecords) {
            words.records +=
                " and " + std::to_string(entry.records.size() - kNamedRecords) + " more";
        }
        // With several records each change needs its number, "1 hp 94 -> 120"; with one, the
        // number already stands in the records' words.
        const std::string prefix =
            entry.records.size() > 1 ? std::to_string(number) + " " : std::string();
        for (const tables::Field* described : table->fieldsOf(after)) {
            const tables::Field& field = *described;
            const auto a = field.bytes(before);
            const auto b = field.bytes(after);
            if (std::equal(a.begin(), a.end(), b.begin()))
                continue;
            words.fieldChanges.push_back(prefix + field.key + " " +
                                         field.displayText(before, names) + " -> " +
                                         field.displayText(after, names));
        }
    }
    // A battle group's apply writes its member list and its backgrounds beside its record.
    if (touchesEncounters(entry)) {
        for (const encounters::EncounterChange& c : encounterChangesOf(entry, view, names))
            words.fieldChanges.push_back(c.words(entry.records.size() > 1));
    }
    // ... and a record of another table with the same number (its battle backgrounds).
    const auto touches = [&entry](const tables::TableDescription& t) {
        // The test spares reading records of tables the step did not reach.
        const RomPosition first = t.firstRecord;
        const RomPosition end = first + t.recordSize * t.count;
        return std::any_of(entry.spans.begin(), entry.spans.end(), [&](const Span& s) {
            return s.position < end &&
                   first < s.position + static_cast<std::int32_t>(s.after.size());
        });
    };
    for (const tables::TableDescription* other : tables::allTables()) {
        if (other == table || !touches(*other))
            continue;
        // Only the numbers the entry names are compared in the other table. A record the step left
        // alone there has equal bytes on both sides and adds no words.
        for (const int number : entry.records) {
            if (number < other->firstNumber || number > other->lastNumber())
                continue;
            const auto [before, after] = recordAround(*other, number, entry, view);
            for (const tables::Field* described : other->fieldsOf(after)) {
                const tables::Field& field = *described;
                const auto a = field.bytes(before);
                const auto b = field.bytes(after);
                if (std::equal(a.begin(), a.end(), b.begin()))
                    continue;
                words.fieldChanges.push_back(
                    (entry.records.size() > 1 ? std::to_string(number) + " " : std::string()) +
                    field.key + " " + field.displayText(before, names) + " -> " +
                    field.displayText(after, names));
            }
        }
    }
    return words;
}

} // namespace tervik::history
