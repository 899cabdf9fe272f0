#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tervik::links {

using tables::Link;

// One use of a record: the record that points at it and the field that does.
struct Use
{
    std::string table; // the user's table (or battle_members, encounter_groups, encounter_map)
    int number = 0;    // the user's record (a cell: row * 128 + column)
    std::string field; // "item", "slot_2", "members", "list A", "cell"
    friend bool operator==(const Use&, const Use&) = default;
};

// Who uses what, for every table and every link of the image: fields that hold a record of
// another table, battle group members (enemies), encounter-group entries (battle groups), map
// cells (encounter groups) and the battle backgrounds (their battle group). Built once from the
// bytes and kept current with each write, by the records the write touched.
class LinkIndex
{
public:
    // Reads bytes of the game image at a position; false when it cannot.
    using Reader = std::function<bool(RomPosition first, std::span<Byte> bytes)>;

    void build(const Reader& read);
    // After a write: the records (and the encounter data) these runs of bytes touched are read
    // again and their uses replaced.
    struct Run
    {
        RomPosition first{0};
        std::int32_t length = 0;
    };
    void update(const Reader& read, const std::vector<Run>& runs);

    // The uses of a record, in the tables' order, then number, then field.
    [[nodiscard]] std::vector<Use> usesOf(const std::string& table, int number) const;
    [[nodiscard]] std::size_t countOf(const std::string& table, int number) const;
    // The records of a table that nothing uses, ascending (none for a table nothing links to).
    // A record's own row in a table that runs beside it (a battle group's backgrounds) is no
    // use. The game's event scripts, which no table holds, may still use an item (the key
    // items): see kScriptsNote.
    [[nodiscard]] std::vector<int> unused(const std::string& table) const;
    // Whether anything links to records of this table.
    [[nodiscard]] static bool isTarget(const std::string& table);
    // Every use, for comparing an index kept current with one built afresh.
    [[nodiscard]] std::vector<std::pair<Use, Link>> all() const;

    // A reader of a game image in memory.
    [[nodiscard]] static Reader readerOf(std::span<const Byte> game);
    [[nodiscard]] static Reader readerOf(const RomFile& rom);

private:
    void deriveRecords(const Reader& read, std::size_t table, int first, int last);
    void derivePlacements(const Reader& read);
    void deriveEncounters(const Reader& read, bool lists, bool map, const std::vector<Run>& runs);
    void set(std::uint64_t user, std::optional<Link> target);
    void clearUsersOf(std::size_t userTable);

    // Users and targets packed: (table id << 48) | (number << 16) | field.
    std::unordered_map<std::uint64_t, std::uint64_t> m_targetOf;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> m_usersOf;
};

// Said wherever unused records are offered: the tables are not all that uses a record.
inline constexpr const char* kScriptsNote =
    "used by no table; the game's scripts may still give it or ask for it";

// "enemies 31 Spiteful Crow: item", with the record's name as the image shows it.
[[nodiscard]] std::string useWords(const Use& use, const std::string& name);
// The same in the words of the windows: the table's title and the field's label ("Enemies 31
// Spiteful Crow: Item", "Battle Backgrounds 54: the record").
[[nodiscard]] std::string useLabelWords(const Use& use, const std::string& name);
// The name of a use's record, read from the image ("Spiteful Crow"; "column 3, row 4").
[[nodiscard]] std::string userName(const Use& use, const LinkIndex::Reader& read,
                                   const tables::NameLists& names);

// Where the player can find an item, summed from its uses: "sold in 3 stores, dropped by 2
// enemies, in 4 present boxes" (the parts that are none left out; all none: "in no store, enemy
// drop or present box").
[[nodiscard]] std::string whereToFindWords(const LinkIndex& index, int item);

} // namespace tervik::links
