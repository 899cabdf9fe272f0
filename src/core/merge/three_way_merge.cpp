/*
 * Merges two edited images of a game with the BASE they came from and reports what was taken and
 * what clashes. merge checks the sizes, starts the result as a copy of BASE and hands it to
 * Merger, which first goes over the units it knows (table fields, member lists, encounter groups,
 * map cells), then over the remaining bytes as runs, then over the part beyond BASE's end. Clashes
 * are kept as conflicts whose take is empty until someone chooses. finished writes the choices
 * into a copy and renews the checksum; the functions after it turn the counts into text.
 */
#include "core/merge/three_way_merge.h"

#include "core/compare/image_snapshot.h"
#include "core/encounters/encounter_changes.h"
#include "core/encounters/encounter_data.h"
#include "core/image/checksum.h"
#include "core/image/image_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tervik::merge {

namespace {

// The game image starts at position 513.
constexpr std::int32_t kGameStart = 513;

// Pads to at least six digits, so an offset of 513 reads 0x000201. The longest text, 0x with
// sixteen digits and the final zero, takes 19 of the 24 characters.
std::string hex(std::int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(value));
    return text;
}

std::string sizeOf(std::int64_t bytes)
{
    return sizeWords(bytes);
}

// Exactly one takes the singular: "1 byte", but "0 bytes" and "2 bytes".
std::string counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Compares [first, end) at the same offsets in both images without checking bounds, so both must
// reach end. Merger stays within BASE's size here, and merge has already refused a side smaller
// than BASE.
bool sameBytes(const std::vector<Byte>& a, const std::vector<Byte>& b, std::int64_t first,
               std::int64_t end)
{
    return std::memcmp(a.data() + first, b.data() + first, static_cast<std::size_t>(end - first)) ==
           0;
}

// Copies the bytes, so a Conflict built from them doesn't depend on the images once the merge is
// over.
std::vector<Byte> slice(const std::vector<Byte>& game, std::int64_t first, std::int64_t end)
{
    return {game.begin() + first, game.begin() + end};
}

std::string listWords(const std::vector<encounters::Weighted>& list)
{
    // An empty list gets its own word, or the text in brackets in groupWords would be blank.
    if (list.empty())
        return "(none)";
    std::string words;
    for (const encounters::Weighted& w : list) {
        if (!words.empty())
            words += ", ";
        words += std::to_string(w.weight) + "/8 group " + std::to_string(w.group);
    }
    return words;
}

// "chance 10% (8/8 group 12), flag 105 chance 0% ((none))"
std::string groupWords(const encounters::EncounterGroup& e)
{
    // A group that is sound in BASE may be damaged in a side, and its chances and lists then can't
    // be put into words; the account of the damage stands in for them.
    if (!e.damage.empty())
        return e.damage;
    return "chance " + std::to_string(e.chance) + "% (" + listWords(e.listA) + "), flag " +
           std::to_string(e.eventFlag) + " chance " + std::to_string(e.alternativeChance) + "% (" +
           listWords(e.listB) + ")";
}

// The names come from the image the list was read from, so each side's list reads as that side
// would show it.
std::string membersWords(const encounters::MemberList& list, const std::vector<std::string>& names)
{
    return list.damage.empty() ? encounters::memberWords(list.members, names) : list.damage;
}

// The bytes a side changed from BASE outside the units: its runs, [first, end) each.
std::vector<std::pair<std::int64_t, std::int64_t>> runsOf(const std::vector<Byte>& side,
                                                          const std::vector<Byte>& base,
                                                          const std::vector<std::uint8_t>& covered,
                                                          std::int64_t size)
{
    // Only the first size bytes are looked at, BASE's size: what a longer side has beyond them
    // belongs to mergeExpansion.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    constexpr std::int64_t kBlock = 4096;
    // -1 means no run is open; otherwise it is the offset where the open run began.
    std::int64_t start = -1;
    for (std::int64_t block = 0; block < size; block += kBlock) {
        const std::int64_t end = std::min(block + kBlock, size);
        // Most of two images is the same: a block at a time, byte by byte only where it differs.
        if (start < 0 && std::memcmp(side.data() + block, base.data() + block,
                                     static_cast<std::size_t>(end - block)) == 0)
            continue;
        // A block equal to BASE is still walked while a run is open, because the run has to be
        // closed at its first unchanged byte. A change of bytes 4090 to 4099 thus crosses the
        // block border as the single run [4090, 4100).
        for (std::int64_t i = block; i < end; ++i) {
            // A covered byte counts as unchanged and so ends a run. No run holds a byte of a unit,
            // and mergeRuns can't take or dispute what a unit has already settled.
            const bool changed =
                covered[static_cast<std::size_t>(i)] == 0 &&
                side[static_cast<std::size_t>(i)] != base[static_cast<std::size_t>(i)];
            if (changed && start < 0)
                start = i;
            else if (!changed && start >= 0) {
                runs.emplace_back(start, i);
                start = -1;
            }
        }
    }
    // A run that reaches the last byte meets no unchanged byte to close it, so it is closed here.
    if (start >= 0)
        runs.emplace_back(start, size);
    return runs;
}

// Does one merge, writing into a Result whose merged bytes are already BASE's, filled up with
// zeros to the result's size. Whatever it doesn't write therefore stays as in BASE, which is also
// how a conflict within BASE's size stands until it is settled. It keeps references to the images
// and the result, so they must outlive it.
class Merger
{
public:
    Merger(const Side& base, const Side& ours, const Side& theirs, Result& result)
        : m_base(base.game), m_ours(ours.game), m_theirs(theirs.game), m_result(result),
          m_baseImage(compare::ImageSnapshot::fromGame(base.game, base.layout, base.path)),
          m_oursImage(compare::ImageSnapshot::fromGame(ours.game, ours.layout, ours.path)),
          m_theirsImage(compare::ImageSnapshot::fromGame(theirs.game, theirs.layout, theirs.path))
    {
        // Every key gets its row before merging starts. This fixes the order of the report, and it
        // means count adds nothing later: the merge methods hold a reference into the vector of
        // rows, which a push_back could leave dangling.
        for (const tables::TableDescription* t : tables::allTables())
            count(t->key);
        for (const char* set : {encounters::kMembersKey, encounters::kEncounterGroupsKey,
                                encounters::kMapKey, "bytes"})
            count(set);
    }

    // The order matters: the unit merges mark their bytes in m_covered, and mergeRuns treats all
    // unmarked bytes as plain data. Were it to run earlier, a changed field would be merged a
    // second time as a run.
    void run()
    {
        const auto size = static_cast<std::int64_t>(m_base.size());
        m_covered.assign(static_cast<std::size_t>(size), 0);
        // The checksum and complement of the header that counts, in BASE and in the result:
        // never compared; the result gets its own written.
        for (const std::vector<Byte>* game : {&m_base, &m_ours, &m_theirs}) {
            // The offset is worked out for each image, since the header that counts need not lie
            // at the same place in all three. In an expanded image it may lie beyond BASE, where
            // m_covered has no entry, hence the test against size.
            const std::int64_t at = checksumOffset(*game);
            for (std::int64_t k = at; k < at + 4 && k < size; ++k)
                m_covered[static_cast<std::size_t>(k)] = 1;
        }
        mergeTables(size);
        // Only BASE is asked. If it holds no encounters, nothing of them is covered and a side's
        // changes there are merged as runs.
        if (encounters::holdsEncounters(m_base)) {
            mergeMemberLists();
            mergeEncounterGroups();
            mergeMap();
        }
        mergeRuns(size);
        mergeExpansion();
        m_result.names = m_oursImage.names();
        // Rows where nothing happened leave the report. This comes last because erasing moves the
        // rows that the merge methods refer to.
        std::erase_if(m_result.counts, [](const TableCount& c) {
            return c.ours == 0 && c.theirs == 0 && c.same == 0 && c.conflicts == 0;
        });
    }

private:
    // Finds the row by its key or appends an empty one. The reference holds until a row is added
    // or erased.
    TableCount& count(const std::string& table)
    {
        for (TableCount& c : m_result.counts)
            if (c.table == table)
                return c;
        TableCount added;
        added.table = table;
        m_result.counts.push_back(std::move(added));
        return m_result.counts.back();
    }

    // A unit is covered whether or not it changed, so that its bytes are left out of the runs in
    // either case.
    void cover(std::int64_t first, std::int64_t end)
    {
        std::fill(m_covered.begin() + first, m_covered.begin() + end, std::uint8_t{1});
    }

    // Offsets are the same in every image, so the bytes go to the place they came from. The range
    // must lie within both the side and merged.
    void take(const std::vector<Byte>& from, std::int64_t first, std::int64_t end)
    {
        std::copy(from.begin() + first, from.begin() + end, m_result.merged.begin() + first);
    }

    // One unit over [first, end): taken from the side that changed it, once when both did the
    // same, or a conflict. 0 unchanged, 'o', 't', 'b' taken, 'c' a conflict.
    char unit(std::int64_t first, std::int64_t end)
    {
        // Say BASE holds 10. Ours 12 and theirs 10 gives 'o'; both 12 gives 'b'; ours 12 and
        // theirs 15 gives 'c'.
        const bool oursChanged = !sameBytes(m_ours, m_base, first, end);
        const bool theirsChanged = !sameBytes(m_theirs, m_base, first, end);
        if (!oursChanged && !theirsChanged)
            return 0;
        if (oursChanged && theirsChanged) {
            // Nothing is written for a conflict: merged keeps BASE's bytes here until finished
            // puts in the choice.
            if (!sameBytes(m_ours, m_theirs, first, end))
                return 'c';
            take(m_ours, first, end);
            return 'b';
        }
        take(oursChanged ? m_ours : m_theirs, first, end);
        return oursChanged ? 'o' : 't';
    }

    // Units are counted one by one, while the record numbers are gathered beside them, so the
    // summary can say "3 fields in 1 record". Units changed alike and conflicts add no record
    // number.
    void tally(TableCount& c, char how, int number)
    {
        if (how == 'o') {
            ++c.ours;
            c.oursRecords.insert(number);
        } else if (how == 't') {
            ++c.theirs;
            c.theirsRecords.insert(number);
        } else if (how == 'b') {
            ++c.same;
        } else if (how == 'c') {
            ++c.conflicts;
        }
    }

    // Fills in what every unit within BASE needs. All three versions of the bytes are kept, so
    // finished can write whichever is chosen without the images; the caller adds the words and
    // values to show.
    Conflict conflictOver(UnitKind kind, const std::string& table, int number, std::int64_t first,
                          std::int64_t end)
    {
        Conflict c;
        c.kind = kind;
        c.table = table;
        c.number = number;
        c.first = first;
        c.end = end;
        c.baseBytes = slice(m_base, first, end);
        c.oursBytes = slice(m_ours, first, end);
        c.theirsBytes = slice(m_theirs, first, end);
        return c;
    }

    void mergeTables(std::int64_t size)
    {
        for (const tables::TableDescription* table : tables::allTables()) {
            // recordPosition counts from the start of the file and the game vector from 0, so
            // position 513 becomes index 0.
            const std::int64_t first =
                table->recordPosition(table->firstNumber).value() - kGameStart;
            const std::int64_t bytes = static_cast<std::int64_t>(table->recordSize) * table->count;
            // One record past the end is enough to leave out the whole table. None of it is
            // covered, so mergeRuns deals with the part that BASE does have.
            if (first < 0 || first + bytes > size)
                continue; // beyond BASE: its bytes are runs
            TableCount& counts = count(table->key);
            for (int number = table->firstNumber; number <= table->lastNumber(); ++number) {
                // Records lie one after another: with records of 10 bytes numbered from 1, number
                // 4 begins 30 bytes after first.
                const std::int64_t record = first + static_cast<std::int64_t>(table->recordSize) *
                                                        (number - table->firstNumber);
                const std::int64_t recordEnd = record + table->recordSize;
                cover(record, recordEnd);
                // Most records are untouched, and this spares decoding them. It must follow cover,
                // or the bytes of an unchanged record would be left unmarked.
                if (sameBytes(m_ours, m_base, record, recordEnd) &&
                    sameBytes(m_theirs, m_base, record, recordEnd))
                    continue;
                bool fromOurs = false;
                bool fromTheirs = false;
                const auto b = m_baseImage.record(*table, number);
                const auto o = m_oursImage.record(*table, number);
                const auto t = m_theirsImage.record(*table, number);
                std::string name;
                // The units are the fields BASE's record holds (every byte once).
                for (const tables::Field* described : table->fieldsOf(b)) {
                    // The description comes from BASE's record even if a side's change would give
                    // the record other fields, so that all three are cut into the same units.
                    const tables::Field& field = *described;
                    const std::int64_t at = record + field.offset;
                    const char how = unit(at, at + field.width);
                    if (how == 0)
                        continue;
                    tally(counts, how, number);
                    // Only 'o' and 't' count here: a field changed alike by both doesn't make a
                    // record a combined one.
                    fromOurs = fromOurs || how == 'o';
                    fromTheirs = fromTheirs || how == 't';
                    // The name is looked up at the first changed field and then reused for the
                    // record. It is the one ours gives it, as are the names in the result.
                    if (name.empty())
                        name = table->recordName(number, o, m_oursImage.names());
                    if (how == 'c') {
                        Conflict c =
                            conflictOver(UnitKind::Field, table->key, number, at, at + field.width);
                        c.name = name;
                        // A pointer to the table's description, not a copy; Conflict::where reads
                        // the field's key through it later.
                        c.field = &field;
                        c.oursRecord.assign(o.begin(), o.end());
                        c.base = field.displayText(b, m_baseImage.names());
                        c.ours = field.displayText(o, m_oursImage.names());
                        c.theirs = field.displayText(t, m_theirsImage.names());
                        // A name or an address has no plain number to offer, so its three values
                        // are left unset and only the text is shown.
                        c.numeric = field.kind != tables::FieldKind::Name &&
                                    field.kind != tables::FieldKind::Address;
                        c.listField = field.kind == tables::FieldKind::List ||
                                      field.kind == tables::FieldKind::ItemOrMoney;
                        if (c.numeric) {
                            c.baseValue = field.value(b);
                            c.oursValue = field.value(o);
                            c.theirsValue = field.value(t);
                        }
                        m_result.conflicts.push_back(std::move(c));
                        continue;
                    }
                    // The new value is put into words with the names of the side it came from. For
                    // 'b' either side would do, and ours is used.
                    const compare::ImageSnapshot& side = how == 't' ? m_theirsImage : m_oursImage;
                    m_result.taken.push_back(Taken{
                        table->key, number,
                        table->key + " " + std::to_string(number) + " \"" + name +
                            "\": " + field.key + " " + field.displayText(b, m_baseImage.names()) +
                            " -> " + field.displayText(how == 't' ? t : o, side.names()),
                        how});
                }
                // Ours changed one field and theirs another, so the record in the result is one
                // that neither side has. It counts once, however many fields were taken.
                if (fromOurs && fromTheirs)
                    ++m_result.combinedRecords;
            }
        }
    }

    void mergeMemberLists()
    {
        // Each image is read by itself, and index g stands for the same group in all three.
        const auto base = encounters::readMemberLists(m_base);
        const auto ours = encounters::readMemberLists(m_ours);
        const auto theirs = encounters::readMemberLists(m_theirs);
        TableCount& counts = count(encounters::kMembersKey);
        for (std::size_t g = 0; g < base.size(); ++g) {
            const encounters::MemberList& l = base[g];
            if (!l.damage.empty() || l.offset == 0)
                continue; // a damaged list's bytes are runs
            // The unit is the span BASE's list owns, compared at that place in every image. A list
            // is taken whole: if ours changes one member and theirs another, it is a conflict and
            // not a mixture.
            const std::int64_t first = l.offset;
            const std::int64_t end = l.offset + l.owned;
            cover(first, end);
            const char how = unit(first, end);
            if (how == 0)
                continue;
            tally(counts, how, l.group);
            // Worked out before the kinds part, because both the conflict and the line about a
            // taken list use these words.
            const std::string b = membersWords(l, m_baseImage.names().enemyNames());
            const std::string o = membersWords(ours.at(g), m_oursImage.names().enemyNames());
            const std::string t = membersWords(theirs.at(g), m_theirsImage.names().enemyNames());
            if (how == 'c') {
                Conflict c = conflictOver(UnitKind::MemberList, encounters::kMembersKey, l.group,
                                          first, end);
                c.base = b;
                c.ours = o;
                c.theirs = t;
                m_result.conflicts.push_back(std::move(c));
                continue;
            }
            m_result.taken.push_back(Taken{encounters::kMembersKey, l.group,
                                           std::string(encounters::kMembersKey) + " " +
                                               std::to_string(l.group) + ": " + b + " -> " +
                                               (how == 't' ? t : o),
                                           how});
        }
    }

    // Works as mergeMemberLists does, with a group's whole data as one unit: a changed chance in
    // ours and a changed list in theirs clash, even though they are different bytes.
    void mergeEncounterGroups()
    {
        const auto base = encounters::readEncounterGroups(m_base);
        const auto ours = encounters::readEncounterGroups(m_ours);
        const auto theirs = encounters::readEncounterGroups(m_theirs);
        TableCount& counts = count(encounters::kEncounterGroupsKey);
        for (std::size_t n = 0; n < base.size(); ++n) {
            const encounters::EncounterGroup& e = base[n];
            // Left uncovered, so changes to a damaged group, or to one without an offset, are
            // merged as runs.
            if (!e.damage.empty() || e.offset == 0)
                continue;
            const std::int64_t first = e.offset;
            const std::int64_t end = e.offset + e.owned;
            cover(first, end);
            const char how = unit(first, end);
            if (how == 0)
                continue;
            tally(counts, how, e.number);
            if (how == 'c') {
                Conflict c = conflictOver(UnitKind::EncounterGroup, encounters::kEncounterGroupsKey,
                                          e.number, first, end);
                c.base = groupWords(e);
                c.ours = groupWords(ours.at(n));
                c.theirs = groupWords(theirs.at(n));
                m_result.conflicts.push_back(std::move(c));
                continue;
            }
            m_result.taken.push_back(Taken{encounters::kEncounterGroupsKey, e.number,
                                           std::string(encounters::kEncounterGroupsKey) + " " +
                                               std::to_string(e.number) + ": " + groupWords(e) +
                                               " -> " +
                                               groupWords(how == 't' ? theirs.at(n) : ours.at(n)),
                                           how});
        }
    }

    void mergeMap()
    {
        TableCount& counts = count(encounters::kMapKey);
        // A cell is two bytes, the low one first: 0x2C 0x01 reads as 0x012C, which is 300.
        const auto cellAt = [](const std::vector<Byte>& game, std::int64_t at) {
            return static_cast<std::uint32_t>(game[static_cast<std::size_t>(at)] |
                                              game[static_cast<std::size_t>(at + 1)] << 8);
        };
        // Cells are numbered row by row, so column 37 of row 12 is 12 * kMapColumns + 37, and its
        // two bytes lie at twice that number from the start of the map.
        for (int cell = 0; cell < encounters::kMapColumns * encounters::kMapRows; ++cell) {
            const std::int64_t first =
                encounters::kEncounterMap + 2 * static_cast<std::int64_t>(cell);
            cover(first, first + 2);
            const char how = unit(first, first + 2);
            if (how == 0)
                continue;
            tally(counts, how, cell);
            // Undoes that numbering: the remainder is the column and the quotient the row, shown
            // as "37,12".
            const std::string where = std::string(encounters::kMapKey) + " " +
                                      std::to_string(cell % encounters::kMapColumns) + "," +
                                      std::to_string(cell / encounters::kMapColumns);
            if (how == 'c') {
                Conflict c =
                    conflictOver(UnitKind::MapCell, encounters::kMapKey, cell, first, first + 2);
                // The value is the cell's whole 16-bit number, so the texts are simply its digits.
                c.numeric = true;
                c.baseValue = cellAt(m_base, first);
                c.oursValue = cellAt(m_ours, first);
                c.theirsValue = cellAt(m_theirs, first);
                c.base = std::to_string(c.baseValue);
                c.ours = std::to_string(c.oursValue);
                c.theirs = std::to_string(c.theirsValue);
                m_result.conflicts.push_back(std::move(c));
                continue;
            }
            m_result.taken.push_back(
                Taken{encounters::kMapKey, cell,
                      where + ": " + std::to_string(cellAt(m_base, first)) + " -> " +
                          std::to_string(cellAt(how == 't' ? m_theirs : m_ours, first)),
                      how});
        }
    }

    // Outside the units: a run of one side that overlaps none of the other's is taken; runs of
    // both that overlap are one conflict over all they cover, unless both hold the same there.
    void mergeRuns(std::int64_t size)
    {
        struct Run
        {
            std::int64_t first;
            std::int64_t end;
            char side;
        };
        std::vector<Run> runs;
        for (const auto& [first, end] : runsOf(m_ours, m_base, m_covered, size))
            runs.push_back({first, end, 'o'});
        for (const auto& [first, end] : runsOf(m_theirs, m_base, m_covered, size))
            runs.push_back({first, end, 't'});
        // In order of their start, so that the loop below finds every overlap by looking only at
        // the runs that come next.
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return a.first < b.first; });
        TableCount& counts = count("bytes");
        for (std::size_t i = 0; i < runs.size();) {
            std::int64_t first = runs[i].first;
            std::int64_t end = runs[i].end;
            bool ours = runs[i].side == 'o';
            bool theirs = runs[i].side == 't';
            std::size_t j = i + 1;
            // The end grows as runs join, so a chain becomes one: ours [10, 20), theirs [15, 30)
            // and ours [25, 40) give [10, 40). Runs that only touch stay apart: ours [10, 20) and
            // theirs [20, 25) are both taken.
            while (j < runs.size() && runs[j].first < end) {
                end = std::max(end, runs[j].end);
                ours = ours || runs[j].side == 'o';
                theirs = theirs || runs[j].side == 't';
                ++j;
            }
            i = j;
            // The end is exclusive inside the code but inclusive in the text, so [0x10, 0x20) is
            // shown as 0x000010-0x00001F.
            const std::string where = "bytes " + hex(first) + "-" + hex(end - 1);
            // Runs of one side never overlap each other, so a range with a single side is exactly
            // one run. With both sides, the whole joined range must be equal: a byte that only one
            // of them changed makes it a conflict.
            if (ours != theirs || sameBytes(m_ours, m_theirs, first, end)) {
                const char how = ours && theirs ? 'b' : ours ? 'o' : 't';
                take(how == 't' ? m_theirs : m_ours, first, end);
                // A run has no record number, so its offset takes that place.
                tally(counts, how, static_cast<int>(first));
                m_result.taken.push_back(Taken{
                    "bytes", static_cast<int>(first),
                    where + ": " + counted(static_cast<std::size_t>(end - first), "byte", "bytes"),
                    how});
                continue;
            }
            tally(counts, 'c', static_cast<int>(first));
            Conflict c =
                conflictOver(UnitKind::Bytes, "bytes", static_cast<int>(first), first, end);
            // Counts the bytes each side really changed, as a joined range also holds bytes where
            // one side still equals BASE. In the chain [10, 40) above, ours changed 10 + 15 = 25
            // bytes and theirs 15.
            for (std::int64_t k = first; k < end; ++k) {
                const auto at = static_cast<std::size_t>(k);
                c.oursChanged += m_ours[at] != m_base[at] ? 1 : 0;
                c.theirsChanged += m_theirs[at] != m_base[at] ? 1 : 0;
            }
            m_result.conflicts.push_back(std::move(c));
        }
    }

    // The part of the result BASE does not have: from the side that has it, or compared between
    // the two when both grew to the same size.
    void mergeExpansion()
    {
        const auto baseSize = static_cast<std::int64_t>(m_base.size());
        const auto oursSize = static_cast<std::int64_t>(m_ours.size());
        const auto theirsSize = static_cast<std::int64_t>(m_theirs.size());
        // The result has the larger size of the two sides, so if it is BASE's size neither side
        // grew.
        if (m_result.size == baseSize)
            return;
        TableCount& counts = count("bytes");
        const std::string where = "bytes " + hex(baseSize) + "-" + hex(m_result.size - 1);
        // merge has refused two different expansions, so unequal sizes mean that one side grew and
        // the other kept BASE's size. There is nothing to compare, and the larger side's part is
        // copied whole.
        if (oursSize != theirsSize) {
            const bool fromOurs = oursSize > theirsSize;
            const std::vector<Byte>& side = fromOurs ? m_ours : m_theirs;
            std::copy(side.begin() + baseSize, side.end(), m_result.merged.begin() + baseSize);
            tally(counts, fromOurs ? 'o' : 't', static_cast<int>(baseSize));
            m_result.taken.push_back(
                Taken{"bytes", static_cast<int>(baseSize),
                      where + ": the expanded part, " + sizeOf(m_result.size - baseSize),
                      fromOurs ? 'o' : 't'});
            return;
        }
        // Both expanded to the same size: what BASE lacks is compared between them alone, in runs
        // of the bytes where they differ (the checksum of the header that counts left out).
        std::copy(m_ours.begin() + baseSize, m_ours.end(), m_result.merged.begin() + baseSize);
        // Ours' offset serves for both sides. The sums are bound to differ when the contents do,
        // and finished writes new ones, so a difference there must not become a conflict.
        const std::int64_t sums = checksumOffset(m_ours);
        const auto differs = [&](std::int64_t k) {
            return !(k >= sums && k < sums + 4) &&
                   m_ours[static_cast<std::size_t>(k)] != m_theirs[static_cast<std::size_t>(k)];
        };
        bool anySame = false;
        for (std::int64_t k = baseSize; k < m_result.size;) {
            if (!differs(k)) {
                anySame = true;
                ++k;
                continue;
            }
            std::int64_t end = k + 1;
            // A single equal byte ends the run, so differences at offsets k and k + 2 with an
            // equal byte between them are two conflicts.
            while (end < m_result.size && differs(end))
                ++end;
            tally(counts, 'c', static_cast<int>(k));
            // Built by hand because conflictOver would read BASE beyond its end. Merged already
            // holds ours' bytes here, so they stand until a choice is made; choosing base writes
            // zeros.
            Conflict c;
            c.kind = UnitKind::Bytes;
            c.table = "bytes";
            c.number = static_cast<int>(k);
            c.first = k;
            c.end = end;
            c.baseBytes.assign(static_cast<std::size_t>(end - k), 0); // BASE holds none of it
            c.oursBytes = slice(m_ours, k, end);
            c.theirsBytes = slice(m_theirs, k, end);
            // Without BASE there is no telling who changed what, so the full length of the run
            // counts for both.
            c.oursChanged = c.theirsChanged = static_cast<std::size_t>(end - k);
            m_result.conflicts.push_back(std::move(c));
            k = end;
        }
        if (anySame) {
            tally(counts, 'b', static_cast<int>(baseSize));
            m_result.taken.push_back(Taken{"bytes", static_cast<int>(baseSize),
                                           where + ": the expanded part, the same in both", 'b'});
        }
    }

    // References to the caller's images: nothing is copied, and they must not change while the
    // merge runs.
    const std::vector<Byte>& m_base;
    const std::vector<Byte>& m_ours;
    const std::vector<Byte>& m_theirs;
    Result& m_result;
    // The images as records and names, used to decode fields and to word them; the comparing
    // itself is done on the raw bytes above.
    compare::ImageSnapshot m_baseImage;
    compare::ImageSnapshot m_oursImage;
    compare::ImageSnapshot m_theirsImage;
    std::vector<std::uint8_t> m_covered; // 1: a byte of a unit (or the checksum)
};

} // namespace

std::string takeWord(Take take)
{
    switch (take) {
    case Take::Ours:
        return "ours";
    case Take::Theirs:
        return "theirs";
    case Take::Base:
        return "base";
    case Take::Value:
        break;
    }
    return "value";
}

// Only a conflict over a field may follow the field pointer, since the other kinds never set it. A
// map cell's number is split into column and row as in mergeMap.
std::string Conflict::where() const
{
    switch (kind) {
    case UnitKind::Field:
        return table + " " + std::to_string(number) + " \"" + name + "\": " + field->key;
    case UnitKind::MemberList:
    case UnitKind::EncounterGroup:
        return table + " " + std::to_string(number);
    case UnitKind::MapCell:
        return table + " " + std::to_string(number % encounters::kMapColumns) + "," +
               std::to_string(number / encounters::kMapColumns);
    case UnitKind::Bytes:
        break;
    }
    return "bytes " + hex(first) + "-" + hex(end - 1);
}

std::string Conflict::line() const
{
    // A run of bytes has no words for its three versions, so the line gives how many bytes each
    // side changed.
    if (kind == UnitKind::Bytes)
        return where() + ": both changed (ours " + counted(oursChanged, "byte", "bytes") +
               ", theirs " + std::to_string(theirsChanged) + ")";
    return where() + ": base " + base + ", ours " + ours + ", theirs " + theirs;
}

// A conflict is open as long as its take is empty. Taking base counts as settled, although it
// changes nothing within BASE's size.
std::size_t Result::openConflicts() const
{
    return static_cast<std::size_t>(std::count_if(conflicts.begin(), conflicts.end(),
                                                  [](const Conflict& c) { return !c.take; }));
}

Result merge(const Side& base, const Side& ours, const Side& theirs)
{
    Result result;
    const auto baseSize = static_cast<std::int64_t>(base.game.size());
    const auto oursSize = static_cast<std::int64_t>(ours.game.size());
    const auto theirsSize = static_cast<std::int64_t>(theirs.game.size());
    for (const auto& [size, what] :
         {std::pair{oursSize, "OURS"}, std::pair{theirsSize, "THEIRS"}}) {
        // Every comparison reads the sides at BASE's offsets up to BASE's end, so a smaller image
        // would be read past its own end. On an error the result holds the message and no merged
        // bytes.
        if (size < baseSize) {
            result.error = std::string(what) + " is " + sizeOf(size) + ", smaller than BASE (" +
                           sizeOf(baseSize) +
                           "): a merge takes images that keep BASE's size or "
                           "grow from it";
            return result;
        }
    }
    // One side may grow alone, or both to the same size. From a BASE of 3 MB, 4 MB and 3 MB gives
    // a result of 4 MB, while 4 MB and 6 MB is refused.
    if (oursSize > baseSize && theirsSize > baseSize && oursSize != theirsSize) {
        result.error = "both are expanded, to different sizes (ours to " + sizeOf(oursSize) +
                       ", theirs to " + sizeOf(theirsSize) + "): they cannot be merged";
        return result;
    }
    result.size = std::max(oursSize, theirsSize);
    result.base = base.game;
    // Starting from BASE means that only changes have to be written. The zeros added behind it are
    // replaced by mergeExpansion.
    result.merged = base.game;
    result.merged.resize(static_cast<std::size_t>(result.size), 0);
    Merger(base, ours, theirs, result).run();
    return result;
}

void preferAll(Result& result, Take take)
{
    // Only open conflicts get the choice; those already settled one by one keep theirs.
    for (Conflict& c : result.conflicts)
        if (!c.take)
            c.take = take;
    settleCounts(result);
}

// Counts afresh from the conflicts, so it may be called any number of times. It is needed after a
// take changes, since countLines prints the stored number and doesn't work it out.
void settleCounts(Result& result)
{
    for (TableCount& count : result.counts)
        count.settled = static_cast<int>(
            std::count_if(result.conflicts.begin(), result.conflicts.end(),
                          [&](const Conflict& c) { return c.take && c.table == count.table; }));
}

// Works on a copy and leaves the result as it is, so choices can be changed and the image built
// again.
std::vector<Byte> finished(const Result& result)
{
    std::vector<Byte> game = result.merged;
    for (const Conflict& c : result.conflicts) {
        // Nothing to write for an open conflict: the bytes the merge left in merged stay.
        if (!c.take)
            continue;
        const std::vector<Byte>& bytes = *c.take == Take::Ours     ? c.oursBytes
                                         : *c.take == Take::Theirs ? c.theirsBytes
                                         : *c.take == Take::Base   ? c.baseBytes
                                                                   : c.value;
        // Copies as many bytes as the choice holds, beginning at the conflict's start. A value
        // must therefore already be in the form the image stores, as long as the unit.
        std::copy(bytes.begin(), bytes.end(), game.begin() + c.first);
    }
    // Anything merged: the header that counts gets its checksum, by the rule of Fix Checksum.
    const bool changed = game.size() != result.base.size() ||
                         !std::equal(result.base.begin(), result.base.end(), game.begin());
    // An image equal to BASE keeps its checksum untouched, right or wrong. The sizes are compared
    // first, so std::equal never runs over vectors of different length.
    if (changed) {
        // Both offsets are worked out from the finished bytes, after the choices are in, as these
        // may touch what they depend on.
        const std::int64_t header = countingHeaderOffset(game);
        const std::int64_t at = checksumOffset(game);
        if (at + 4 <= static_cast<std::int64_t>(game.size())) {
            const Checksum sum = computeChecksum(game, header);
            // Stores 16 bits with the low byte first: 0x1234 becomes 34 12. The complement takes
            // the first two bytes and the sum the next two.
            const auto put = [&](std::int64_t k, std::uint16_t v) {
                game[static_cast<std::size_t>(k)] = static_cast<Byte>(v & 0xFF);
                game[static_cast<std::size_t>(k + 1)] = static_cast<Byte>(v >> 8);
            };
            put(at, sum.complement);
            put(at + 2, sum.sum);
        }
    }
    return game;
}

Totals totals(const Result& result)
{
    Totals t;
    for (const TableCount& c : result.counts) {
        // Runs are kept apart, as they have no records or fields. There is a single "bytes" row,
        // so its counts are assigned and not added up.
        if (c.table == "bytes") {
            t.oursRuns = static_cast<std::size_t>(c.ours);
            t.theirsRuns = static_cast<std::size_t>(c.theirs);
            continue;
        }
        // In the other rows each unit counts as a field, so a member list, an encounter group or a
        // map cell is one field in one record.
        t.oursFields += static_cast<std::size_t>(c.ours);
        t.oursRecords += c.oursRecords.size();
        t.oursTables += c.ours > 0 ? 1 : 0;
        t.theirsFields += static_cast<std::size_t>(c.theirs);
        t.theirsRecords += c.theirsRecords.size();
        t.theirsTables += c.theirs > 0 ? 1 : 0;
    }
    return t;
}

std::string summaryLine(const Result& result)
{
    const Totals t = totals(result);
    const std::size_t oursFields = t.oursFields;
    const std::size_t oursRecords = t.oursRecords;
    const std::size_t oursTables = t.oursTables;
    const std::size_t theirsFields = t.theirsFields;
    const std::size_t theirsRecords = t.theirsRecords;
    const std::size_t oursRuns = t.oursRuns;
    const std::size_t theirsRuns = t.theirsRuns;
    // Gives, for example, "merged: 3 fields in 2 records of 1 table from ours, 1 field in 1 record
    // from theirs, 1 record combined from both; 2 conflicts (1 settled)". Units changed alike by
    // both sides are not mentioned; countLines has them.
    std::string text =
        "merged: " + counted(oursFields, "field", "fields") + " in " +
        counted(oursRecords, "record", "records") + " of " +
        counted(oursTables, "table", "tables") + " from ours, " +
        counted(theirsFields, "field", "fields") + " in " +
        counted(theirsRecords, "record", "records") + " from theirs, " +
        counted(static_cast<std::size_t>(result.combinedRecords), "record", "records") +
        " combined from both";
    // Left out when neither side has a run of its own, which keeps the line short for edits that
    // touch only units.
    if (oursRuns + theirsRuns > 0)
        text += ", " + counted(oursRuns, "run of bytes", "runs of bytes") + " from ours, " +
                std::to_string(theirsRuns) + " from theirs";
    const std::size_t open = result.openConflicts();
    text += "; " + counted(result.conflicts.size(), "conflict", "conflicts");
    // The number settled is shown once there is at least one; it is taken from the conflicts
    // themselves and doesn't wait for settleCounts.
    if (!result.conflicts.empty() && open < result.conflicts.size())
        text += " (" + std::to_string(result.conflicts.size() - open) + " settled)";
    return text;
}

// One line for each row that run kept, in the order the constructor laid down. The settled number
// is as of the last settleCounts.
std::vector<std::string> countLines(const Result& result)
{
    std::vector<std::string> lines;
    for (const TableCount& c : result.counts) {
        std::string line = "  " + c.table + ": " + std::to_string(c.ours) + " from ours, " +
                           std::to_string(c.theirs) + " from theirs, " + std::to_string(c.same) +
                           " the same in both, " +
                           counted(static_cast<std::size_t>(c.conflicts), "conflict", "conflicts");
        if (c.conflicts > 0)
            line += " (" + std::to_string(c.settled) + " settled)";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tervik::merge
