#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tervik::merge {

// One of a merge's three images, as its game image; a patch is first applied to BASE.
struct Side
{
    std::vector<Byte> game;
    std::vector<Byte> header; // the copier header it came with (512 bytes), or none
    ImageLayout layout = ImageLayout::CopierHeader;
    bool isImage = true; // false: a patch applied to BASE
    std::string path;
};

// Which side a settled conflict takes, or a value given for it (a field, a map cell).
enum class Take
{
    Ours,
    Theirs,
    Base,
    Value,
};
[[nodiscard]] std::string takeWord(Take take); // "ours", "theirs", "base", "value"

// What a conflict is about: a field of a record, a battle group's member list, an encounter
// group's record, a map cell, or a stretch of bytes outside them.
enum class UnitKind
{
    Field,
    MemberList,
    EncounterGroup,
    MapCell,
    Bytes,
};

// A unit both sides changed, differently.
struct Conflict
{
    UnitKind kind = UnitKind::Field;
    std::string table; // a table's key, "battle_members", "encounter_groups", "encounter_map" or
                       // "bytes"
    int number = 0;    // the record's number as the game numbers it, the group, or the cell
                       // (row * 128 + column)
    std::string name;  // the record's name (fields), in ours
    const tables::Field* field = nullptr;
    std::int64_t first = 0; // the game-image offsets the unit covers, [first, end)
    std::int64_t end = 0;
    std::string base; // each side's value in the words of diff
    std::string ours;
    std::string theirs;
    // The values as numbers, for fields that hold numbers and for map cells.
    bool numeric = false;
    bool listField = false;
    std::uint32_t baseValue = 0;
    std::uint32_t oursValue = 0;
    std::uint32_t theirsValue = 0;
    std::size_t oursChanged = 0; // bytes (a stretch of bytes): how many each side changed
    std::size_t theirsChanged = 0;
    std::vector<Byte> baseBytes; // over [first, end)
    std::vector<Byte> oursBytes;
    std::vector<Byte> theirsBytes;
    std::vector<Byte> oursRecord; // a field's whole record in ours, for a value given for it
    std::optional<Take> take;
    std::vector<Byte> value; // take == Value: the bytes over [first, end)
    std::string valueText;   // and the value as given

    // `enemies 7 "Ramblin' Evil Mushroom": hp`, `battle_members 12`, `encounter_map 37,12`,
    // `bytes 0x2F0000-0x2F001F`
    [[nodiscard]] std::string where() const;
    // `enemies 7 "Ramblin' Evil Mushroom": hp: base 60, ours 90, theirs 120`
    [[nodiscard]] std::string line() const;
};

// A unit one side changed (or both the same way), taken into the result.
struct Taken
{
    std::string table;
    int number = 0;
    std::string words; // `enemies 7 "Ramblin' Evil Mushroom": hp 60 -> 90`
    char from = 'o';   // 'o' ours, 't' theirs, 'b' both the same
};

// The units of one table (or set, or "bytes") and where they came from.
struct TableCount
{
    std::string table;
    int ours = 0;
    int theirs = 0;
    int same = 0;
    int conflicts = 0;
    int settled = 0;
    std::set<int> oursRecords;
    std::set<int> theirsRecords;
};

struct Result
{
    std::string error;        // why the images cannot be merged; nothing else is set then
    std::vector<Byte> base;   // BASE's game image
    std::vector<Byte> merged; // every unit one side changed taken; the conflicts hold BASE's
    std::vector<Conflict> conflicts;
    std::vector<Taken> taken;
    std::vector<TableCount> counts; // in the order of the tables, then the encounter data, bytes
    int combinedRecords = 0;        // records with fields from both sides
    std::int64_t size = 0;          // of the result's game image
    tables::NameLists names;        // ours's, for the values a resolve file gives

    [[nodiscard]] std::size_t openConflicts() const;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// The three-way merge of two images made from BASE. Every field of every table, each battle
// group's member list, each encounter group's record and each map cell is a unit; outside them,
// bytes in runs. A unit changed on one side only is taken; the same way on both, once; otherwise
// a conflict. The checksum and complement of the header that counts are never compared.
[[nodiscard]] Result merge(const Side& base, const Side& ours, const Side& theirs);

// Settles every conflict not settled yet.
void preferAll(Result& result, Take take);
void settleCounts(Result& result);

// The game image with every settled conflict's choice, and the checksum of the header that
// counts written when anything was merged.
[[nodiscard]] std::vector<Byte> finished(const Result& result);

// What came from each side, over every table and set (the runs of bytes apart).
struct Totals
{
    std::size_t oursFields = 0;
    std::size_t oursRecords = 0;
    std::size_t oursTables = 0;
    std::size_t theirsFields = 0;
    std::size_t theirsRecords = 0;
    std::size_t theirsTables = 0;
    std::size_t oursRuns = 0;
    std::size_t theirsRuns = 0;
};
[[nodiscard]] Totals totals(const Result& result);

// "merged: 41 fields in 17 records of 5 tables from ours, 23 fields in 9 records from theirs, 12
// records combined from both; 2 conflicts"
[[nodiscard]] std::string summaryLine(const Result& result);
// A line a table: "  enemies: 12 from ours, 3 from theirs, 1 the same in both, 1 conflict (1
// settled)"
[[nodiscard]] std::vector<std::string> countLines(const Result& result);

} // namespace tervik::merge
