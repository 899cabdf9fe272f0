#pragma once

#include "core/image/rom_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tervik::encounters {

// Where the game keeps who fights together and where (game-image offsets; add 512 with a
// copier header).
// Battle Groups: 484 records of 8 bytes; each begins with the four-byte CPU address of its
// member list.
inline constexpr std::int64_t kBattleGroups = 0x10C60D;
inline constexpr int kBattleGroupCount = 484;
inline constexpr int kBattleGroupSize = 8;
// The member lists: entries of 3 bytes {count, enemy: 2 bytes, 1-230}, ended by one 0xFF.
inline constexpr std::int64_t kMemberArea = 0x10D52D;
inline constexpr std::int64_t kMemberAreaEnd = 0x10DFB4; // the first byte after it
inline constexpr Byte kEndOfMembers = 0xFF;
// Bytes of the area no address reaches, just before the list that follows group 0's.
inline constexpr std::int64_t kUnreachedBytes = 27;
// Encounter groups: 203 four-byte CPU addresses, group n's record at address n.
inline constexpr std::int64_t kEncounterPointers = 0x10B880;
inline constexpr int kEncounterGroupCount = 203;
inline constexpr std::int64_t kEncounterArea = 0x10BBAC;
inline constexpr std::int64_t kEncounterAreaEnd = 0x10C60D;
// The map: 128 columns x 160 rows of 2-byte encounter-group numbers, a cell per 64 x 64 pixels.
inline constexpr std::int64_t kEncounterMap = 0x101880;
inline constexpr int kMapColumns = 128;
inline constexpr int kMapRows = 160;
inline constexpr int kCellPixels = 64;
// CPU address = game-image offset + 0xC00000 in the banks these tables lie in.
inline constexpr std::uint32_t kCpuBase = 0xC00000;

struct Member
{
    Byte count = 0;          // how many of this enemy
    std::uint16_t enemy = 0; // the enemy's number, 1-230
    friend bool operator==(const Member&, const Member&) = default;
};

// A battle group's member list as the image holds it.
struct MemberList
{
    int group = 0;
    std::int64_t offset = 0; // of the list in the game image; 0 when the address is outside
    std::vector<Member> members;
    std::int64_t owned = 0; // bytes the list may use, end mark included
    std::string damage;     // "(list damaged: ...)"; the list is not editable then
};

struct Weighted
{
    Byte weight = 0;         // out of 8; 0: never chosen
    std::uint16_t group = 0; // a battle group
    friend bool operator==(const Weighted&, const Weighted&) = default;
};

// An encounter group's record: {event flag: 2 bytes; chance: 1, percent; alternative chance: 1,
// percent, used while the flag is set}, then list A when the chance is not 0, then list B when
// the alternative chance is not 0; each list's weights add up to exactly 8 (the game reads
// entries until they do).
struct EncounterGroup
{
    int number = 0;
    std::int64_t offset = 0;
    std::uint16_t eventFlag = 0;
    Byte chance = 0;
    Byte alternativeChance = 0;
    std::vector<Weighted> listA;
    std::vector<Weighted> listB;
    std::int64_t owned = 0;
    std::string damage;
};

// Every address is checked before it is followed: one outside its area, a list without its end
// inside the area, weights that do not add up to 8 are said in damage, never read past.
[[nodiscard]] std::vector<MemberList> readMemberLists(std::span<const Byte> game);
[[nodiscard]] std::vector<EncounterGroup> readEncounterGroups(std::span<const Byte> game);
// The encounter group of a map cell.
[[nodiscard]] std::uint16_t mapCell(std::span<const Byte> game, int column, int row);

// A change planned in place: the writes, or the refusals (nothing is written then).
struct Plan
{
    WriteSet step;
    std::vector<std::string> refusals;
    [[nodiscard]] bool ok() const { return refusals.empty(); }
};

// A member list changed in place, within the bytes it owns (from its start up to the next list
// by address): addresses are never rewritten and the lists after it never move. Refused with the
// number of entries that fit when it would need more. At least one entry; counts 1-254 (255 is
// the end mark; 0 only where the image holds 0 already), enemies 1-230.
[[nodiscard]] Plan planMembers(const std::vector<MemberList>& lists, int group,
                               const std::vector<Member>& members);
// An encounter group changed in place by the same rule; chances 0-100, weights 0-8 adding up
// to 8 (an entry of weight 0 is never chosen; none after the weights reach 8, where the game
// stops reading), battle groups 0-483.
[[nodiscard]] Plan planEncounterGroup(const std::vector<EncounterGroup>& groups,
                                      const EncounterGroup& changed);

// The whole map, row-major: cell (column, row) at row * 128 + column.
[[nodiscard]] std::vector<std::uint16_t> readMap(std::span<const Byte> game);
struct Cell
{
    int column = 0;
    int row = 0;
    std::uint16_t group = 0; // the encounter group it is to hold
};
// Map cells set: the cells whose value changes, two bytes each, as one step; refused for a
// cell outside the grid or a group that does not exist (0-202). Nothing is written then.
[[nodiscard]] Plan planMapCells(std::span<const Byte> game, const std::vector<Cell>& cells);
// A cell's map position in pixels (its top left corner).
[[nodiscard]] constexpr int cellPixels(int cell)
{
    return cell * kCellPixels;
}

// Where an enemy can appear: the battle groups that hold it, the encounter-group entries that
// can start those groups, and the map cells that hold those encounter groups.
struct Appearance
{
    struct InGroup
    {
        int group = 0;
        Byte count = 0; // of the first entry that holds the enemy
    };
    struct Start
    {
        int encounterGroup = 0;
        char list = 'A';
        int battleGroup = 0;
        Byte weight = 0;
        Byte chance = 0; // the list's chance, percent
    };
    std::vector<InGroup> battleGroups;
    std::vector<Start> starts;
    std::vector<int> encounterGroups; // those with a start, ascending
    std::vector<int> cells;           // row * 128 + column, ascending
};
[[nodiscard]] Appearance whereEnemy(std::span<const std::uint16_t> map,
                                    const std::vector<MemberList>& lists,
                                    const std::vector<EncounterGroup>& groups, int enemy);

// A stable colour for each encounter group, 0xRRGGBB: none (0) dark, every other group bright
// enough to tell apart on it.
[[nodiscard]] std::uint32_t groupColour(std::uint16_t group);

// "012: 2 x Spiteful Crow, Insane Cultist", with the enemy names of the image.
[[nodiscard]] std::string groupWords(const MemberList& list,
                                     const std::vector<std::string>& enemyNames);
// The members alone: "2 x Spiteful Crow, Insane Cultist"; "(none)" for an empty list.
[[nodiscard]] std::string memberWords(const std::vector<Member>& members,
                                      const std::vector<std::string>& enemyNames);
// What can appear in a cell of an encounter group, one line per battle group with its chance:
// "Insane Cultist x2: 3 in 8 of 12%".
[[nodiscard]] std::vector<std::string> chanceLines(const EncounterGroup& group,
                                                   const std::vector<MemberList>& lists,
                                                   const std::vector<std::string>& enemyNames);

} // namespace tervik::encounters
