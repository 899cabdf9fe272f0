/*
 * Decodes the battle group member lists, the encounter groups and the encounter map from a game
 * image, plans edits to them, and turns them into text, search results and colours. The two
 * readers follow CPU addresses into bounded areas and record, per list, its offset, the bytes it
 * owns and any damage text. The planners take those results (or the image, for the map) and return
 * a Plan with either refusals or writes, never both; they touch no image themselves. Searching and
 * describing rely on the readers' order, where group n stands at index n even when it is damaged.
 */
#include "core/encounters/encounter_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace tervik::encounters {

namespace {

// Reads a little-endian number by starting at its highest byte and shifting down to the lowest, so
// the bytes 2D D5 CD 00 give 0x00CDD52D. There is no bounds check here: callers first compare the
// image size with the end of the area they read.
std::uint32_t numberAt(std::span<const Byte> game, std::int64_t offset, int width)
{
    std::uint32_t value = 0;
    for (int k = width - 1; k >= 0; --k)
        value = value << 8 | game[static_cast<std::size_t>(offset + k)];
    return value;
}

// The 16-byte buffer is enough for what is passed here, 32-bit addresses and area ends: "0x", at
// most eight digits and the terminator.
std::string hex(std::int64_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
    return buffer;
}

// Each list owns the bytes from its start to the next list's start in its area (the end of the
// area for the last); lists that share an address share them.
template <typename List> void setOwnership(std::vector<List>& lists, std::int64_t areaEnd)
{
    // Only lists with a usable address count as starts. A list that is damaged for another reason
    // still has its offset, so it still bounds the list before it.
    std::vector<std::int64_t> starts;
    for (const List& l : lists) {
        if (l.offset != 0)
            starts.push_back(l.offset);
    }
    std::sort(starts.begin(), starts.end());
    // Without duplicates each start appears once, and lists at the same address get the same size.
    // With starts 100, 100 and 107 in an area ending at 120, the first two own 7 bytes each and
    // the last owns 13.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (List& l : lists) {
        if (l.offset == 0)
            continue;
        // upper_bound finds the first start strictly after this one, so a list is never bounded by
        // its own address. The order in which groups point into the area does not matter.
        const auto next = std::upper_bound(starts.begin(), starts.end(), l.offset);
        l.owned = (next == starts.end() ? areaEnd : *next) - l.offset;
    }
}

void put(std::vector<Byte>& out, std::uint32_t value, int width)
{
    for (int k = 0; k < width; ++k)
        out.push_back(static_cast<Byte>(value >> (8 * k)));
}

// The game-image offset a four-byte CPU address at where points to, when at least length
// bytes from it lie inside [first, end); 0 otherwise.
std::int64_t followAddress(std::span<const Byte> game, std::int64_t where, std::int64_t first,
                           std::int64_t end, std::int64_t length, std::uint32_t& address)
{
    // The address is handed back even when it is rejected, because the callers quote it in their
    // damage text.
    address = numberAt(game, where, 4);
    // Widening to 64 bits before subtracting keeps an address below the base negative instead of
    // wrapping to a large offset.
    const std::int64_t offset = static_cast<std::int64_t>(address) - kCpuBase;
    // Zero can mean "rejected" because both areas passed in begin far above offset 0.
    return address >= kCpuBase && offset >= first && offset + length <= end ? offset : 0;
}

} // namespace

// Returns one list per battle group, in group order, or nothing when the image is too short.
std::vector<MemberList> readMemberLists(std::span<const Byte> game)
{
    std::vector<MemberList> lists;
    // This one size check also covers the address records: 484 records of 8 bytes from 0x10C60D
    // end at 0x10D52D, exactly where the member area begins.
    if (static_cast<std::int64_t>(game.size()) < kMemberAreaEnd)
        return lists;
    lists.reserve(kBattleGroupCount);
    for (int g = 0; g < kBattleGroupCount; ++g) {
        MemberList l;
        l.group = g;
        std::uint32_t address = 0;
        const std::int64_t offset = followAddress(game, kBattleGroups + g * kBattleGroupSize,
                                                  kMemberArea, kMemberAreaEnd, 1, address);
        // The damaged entry is still added, since skipping it would shift later groups away from
        // their own index. Its offset stays 0, so setOwnership leaves it with no bytes.
        if (offset == 0) {
            l.damage =
                "(list damaged: its address " + hex(address) + " is outside the member lists)";
            lists.push_back(std::move(l));
            continue;
        }
        l.offset = offset;
        // Its end first, then its entries in one go.
        std::int64_t at = offset;
        // Moving in whole entries means only count bytes are compared with the end mark; an enemy
        // number with a 0xFF byte in it does not end the list. The test on the area end comes
        // first, so no byte past it is examined.
        while (at + 3 <= kMemberAreaEnd && game[static_cast<std::size_t>(at)] != kEndOfMembers)
            at += 3;
        l.members.resize(static_cast<std::size_t>((at - offset) / 3));
        const Byte* entry = game.data() + offset;
        for (Member& m : l.members) {
            m = Member{entry[0], static_cast<std::uint16_t>(entry[1] | entry[2] << 8)};
            entry += 3;
        }
        // The scan stops either at the mark or where fewer than three bytes remain, and this tells
        // the two apart. The entries read so far stay in the list even when it is marked damaged.
        if (at >= kMemberAreaEnd || game[static_cast<std::size_t>(at)] != kEndOfMembers)
            l.damage = "(list damaged: no end mark before " + hex(kMemberAreaEnd) + ")";
        lists.push_back(std::move(l));
    }
    // Ownership has to wait until the last list is read, because the next start in the area may
    // belong to any group number.
    setOwnership(lists, kMemberAreaEnd);
    // The last 27 bytes before the list that follows group 0's are reached by no address: they
    // are left alone, and group 0 owns the rest (never less than its list).
    if (!lists.empty() && lists[0].damage.empty() && lists[0].offset != 0)
        lists[0].owned =
            std::max<std::int64_t>(lists[0].owned - kUnreachedBytes,
                                   3 * static_cast<std::int64_t>(lists[0].members.size()) + 1);
    return lists;
}

// Works like readMemberLists, but a record's length is known only by walking its lists, whose
// presence depends on the two chance bytes.
std::vector<EncounterGroup> readEncounterGroups(std::span<const Byte> game)
{
    std::vector<EncounterGroup> groups;
    // The address table lies before this end too: 203 addresses of 4 bytes from 0x10B880 finish at
    // 0x10BBAC, the start of the record area.
    if (static_cast<std::int64_t>(game.size()) < kEncounterAreaEnd)
        return groups;
    for (int n = 0; n < kEncounterGroupCount; ++n) {
        EncounterGroup e;
        e.number = n;
        std::uint32_t address = 0;
        const std::int64_t offset = followAddress(game, kEncounterPointers + 4 * n, kEncounterArea,
                                                  kEncounterAreaEnd, 4, address);
        if (offset == 0) {
            e.damage =
                "(group damaged: its address " + hex(address) + " is outside the encounter groups)";
            groups.push_back(std::move(e));
            continue;
        }
        e.offset = offset;
        e.eventFlag = static_cast<std::uint16_t>(numberAt(game, offset, 2));
        e.chance = game[static_cast<std::size_t>(offset + 2)];
        e.alternativeChance = game[static_cast<std::size_t>(offset + 3)];
        // Both calls of readList advance this one position, so list B is read from the byte right
        // after list A's last entry.
        std::int64_t at = offset + 4;
        // A list ends when its weights reach 8, as the game reads it (it picks a slot with
        // rand & 7 over the weights); an entry of weight 0 is never chosen but is part of the
        // list. More than 8, or the end of the area first, is damage.
        const auto readList = [&](std::vector<Weighted>& list) {
            // Weights 3, 4 and 1 give sums 3, 7 and 8, so three entries (9 bytes) are taken. An
            // entry of weight 0 placed before the sum reaches 8 is kept; one after it is not read
            // as part of this list.
            int sum = 0;
            while (sum < 8) {
                if (at + 3 > kEncounterAreaEnd) {
                    e.damage = "(list damaged: its weights do not reach 8 before " +
                               hex(kEncounterAreaEnd) + ")";
                    return;
                }
                const Weighted w{game[static_cast<std::size_t>(at)],
                                 static_cast<std::uint16_t>(numberAt(game, at + 1, 2))};
                at += 3;
                list.push_back(w);
                sum += w.weight;
                // The entry that overshoots is already in the list, so a damaged group shows what
                // was read up to the failure.
                if (sum > 8) {
                    e.damage = "(list damaged: its weights do not add up to 8)";
                    return;
                }
            }
        };
        if (e.chance != 0)
            readList(e.listA);
        // Where list B starts is known only if list A ended properly, so after damage in A it is
        // not read at all.
        if (e.damage.empty() && e.alternativeChance != 0)
            readList(e.listB);
        groups.push_back(std::move(e));
    }
    setOwnership(groups, kEncounterAreaEnd);
    return groups;
}

// Column and row must already be inside the grid. For column 37, row 12 the cell is 12 * 128 + 37
// = 1573, and its two bytes are at 0x101880 + 3146 = 0x1024CA.
std::uint16_t mapCell(std::span<const Byte> game, int column, int row)
{
    return static_cast<std::uint16_t>(numberAt(
        game, kEncounterMap + 2 * (static_cast<std::int64_t>(row) * kMapColumns + column), 2));
}

// Gathers the refusals for the entries and the size before giving up, so a caller can show them
// together. An unknown or damaged group returns at once, since there is no reliable list to
// measure against.
Plan planMembers(const std::vector<MemberList>& lists, int group,
                 const std::vector<Member>& members)
{
    Plan plan;
    plan.step.table = "battle_entries";
    plan.step.records = {group};
    // The readers list group n at index n; any other list is searched.
    const auto found =
        group >= 0 && static_cast<std::size_t>(group) < lists.size() && lists[group].group == group
            ? lists.begin() + group
            : std::find_if(lists.begin(), lists.end(),
                           [group](const MemberList& l) { return l.group == group; });
    if (found == lists.end()) {
        plan.refusals.push_back("There is no battle group " + std::to_string(group) + ".");
        return plan;
    }
    if (!found->damage.empty()) {
        plan.refusals.push_back("Battle group " + std::to_string(group) +
                                " cannot be edited: " + found->damage + ".");
        return plan;
    }
    const std::string name = "Battle group " + std::to_string(group);
    if (members.empty())
        plan.refusals.push_back(name + ": a battle group needs at least one enemy (the game "
                                       "would start a battle with nobody in it).");
    for (std::size_t k = 0; k < members.size(); ++k) {
        const std::string entry = name + " entry " + std::to_string(k + 1);
        if (members[k].enemy < 1 || members[k].enemy > 230)
            plan.refusals.push_back(entry + ": enemy " + std::to_string(members[k].enemy) +
                                    " is not an enemy from 1 to 230.");
        // 255 is the list's end mark; 0 stays only where the image holds it already (the game
        // ships a few such entries).
        const bool zeroKept =
            members[k].count == 0 && k < found->members.size() && found->members[k].count == 0;
        // The kept zero is matched by position: a zero count at entry 3 passes only if entry 3 of
        // the image's list is also zero, so moving such an entry can get it refused.
        if (members[k].count == kEndOfMembers)
            plan.refusals.push_back(entry + ": a count of 255 is the list's end mark (0xFF); a "
                                            "count is from 1 to 254.");
        else if (members[k].count == 0 && !zeroKept)
            plan.refusals.push_back(entry + ": a count is from 1 to 254.");
    }
    // Three bytes per entry plus the end mark: two entries need 7 bytes. If the list owns 9, the
    // most that fit is (9 - 1) / 3 = 2, because the mark takes one byte first.
    const std::int64_t needed = 3 * static_cast<std::int64_t>(members.size()) + 1;
    if (needed > found->owned) {
        const std::int64_t fit = (found->owned - 1) / 3;
        std::string why = "Battle group " + std::to_string(group);
        why += " holds at most ";
        why += std::to_string(fit);
        why += fit == 1 ? " entry" : " entries";
        why += " in the bytes its list owns; the lists after it never move.";
        plan.refusals.push_back(std::move(why));
    }
    if (!plan.ok())
        return plan;
    std::vector<Byte> bytes;
    bytes.reserve(static_cast<std::size_t>(needed));
    for (const Member& m : members) {
        bytes.push_back(m.count);
        put(bytes, m.enemy, 2);
    }
    // The mark must follow the last entry directly, as readMemberLists scans until it meets one. A
    // shorter list leaves the old bytes after the mark untouched.
    bytes.push_back(kEndOfMembers);
    // The write starts at the list's existing offset, so a battle group whose address is the same
    // reads the new list as well.
    plan.step.writes.push_back(PendingWrite{
        RomPosition(static_cast<std::int32_t>(513 + found->offset)), std::move(bytes)});
    return plan;
}

// Takes the complete wanted record, not a difference: flag, chances and lists are encoded anew
// from it. The number in it selects which record is replaced.
Plan planEncounterGroup(const std::vector<EncounterGroup>& groups, const EncounterGroup& changed)
{
    Plan plan;
    plan.step.table = "encounter_groups";
    plan.step.records = {changed.number};
    const int n = changed.number;
    const auto found =
        n >= 0 && static_cast<std::size_t>(n) < groups.size() && groups[n].number == n
            ? groups.begin() + n
            : std::find_if(groups.begin(), groups.end(),
                           [n](const EncounterGroup& e) { return e.number == n; });
    const std::string name = "Encounter group " + std::to_string(changed.number);
    if (found == groups.end() || !found->damage.empty()) {
        plan.refusals.push_back(name + " cannot be edited" +
                                (found == groups.end() ? "." : ": " + found->damage + "."));
        return plan;
    }
    if (changed.chance > 100 || changed.alternativeChance > 100)
        plan.refusals.push_back(name + ": a chance is a percent from 0 to 100.");
    // A list whose chance is 0 is neither checked nor written, so whatever entries it carries are
    // ignored and would be gone when the record is read back.
    const auto check = [&](const std::vector<Weighted>& list, Byte chance, const char* which) {
        if (chance == 0)
            return;
        int sum = 0;
        // Set before the current weight is added, so it marks entries that begin after the sum is
        // complete. Weights 5, 3, 0 add up to 8 but are refused for the trailing 0, while 0, 5, 3
        // pass.
        bool pastEight = false;
        for (const Weighted& w : list) {
            if (w.weight > 8)
                plan.refusals.push_back(name + " list " + which +
                                        ": a weight is a number from 0 to 8.");
            if (w.group >= kBattleGroupCount)
                plan.refusals.push_back(name + " list " + which + ": battle group " +
                                        std::to_string(w.group) + " does not exist.");
            // The game stops reading a list where its weights reach 8.
            pastEight = pastEight || sum >= 8;
            sum += w.weight;
        }
        // At most one of these three is reported per list; the trailing-entry message makes sense
        // only once the total is exactly 8.
        if (list.empty())
            plan.refusals.push_back(name + " list " + which +
                                    ": a list whose chance is not 0 needs at least one entry.");
        else if (sum != 8)
            plan.refusals.push_back(name + " list " + which + ": the weights add up to " +
                                    std::to_string(sum) + ", not 8.");
        else if (pastEight)
            plan.refusals.push_back(name + " list " + which +
                                    ": an entry after the weights reach 8 is never read (the "
                                    "game stops there); put it before, or leave it out.");
    };
    check(changed.listA, changed.chance, "A");
    check(changed.listB, changed.alternativeChance, "B");
    std::vector<Byte> bytes;
    put(bytes, changed.eventFlag, 2);
    bytes.push_back(changed.chance);
    bytes.push_back(changed.alternativeChance);
    // List A must come before list B and a list with chance 0 must leave no bytes, because the
    // reader finds B purely by where A ends. With three entries in A and two in B the record is 4
    // + 9 + 6 = 19 bytes.
    for (const auto& [list, chance] : {std::pair{&changed.listA, changed.chance},
                                       std::pair{&changed.listB, changed.alternativeChance}}) {
        if (chance == 0)
            continue;
        for (const Weighted& w : *list) {
            bytes.push_back(w.weight);
            put(bytes, w.group, 2);
        }
    }
    // Compared with the owned bytes rather than the old record's length, so a record may grow into
    // unused bytes before the next one.
    if (static_cast<std::int64_t>(bytes.size()) > found->owned)
        plan.refusals.push_back(name + " needs " + std::to_string(bytes.size()) +
                                " bytes; it owns " + std::to_string(found->owned) +
                                ", and the groups after it never move.");
    if (!plan.ok())
        return plan;
    plan.step.writes.push_back(PendingWrite{
        RomPosition(static_cast<std::int32_t>(513 + found->offset)), std::move(bytes)});
    return plan;
}

namespace {
// Falls back to the number when the name list is too short or holds an empty name, so the text
// never has a gap.
std::string enemyName(std::uint16_t enemy, const std::vector<std::string>& enemyNames)
{
    return enemy < enemyNames.size() && !enemyNames[enemy].empty()
               ? enemyNames[enemy]
               : "enemy " + std::to_string(enemy);
}
} // namespace

// A count of 1 is left out; other counts, 0 included, are written before the name.
std::string memberWords(const std::vector<Member>& members,
                        const std::vector<std::string>& enemyNames)
{
    if (members.empty())
        return "(none)";
    std::string words;
    for (const Member& m : members) {
        if (!words.empty())
            words += ", ";
        if (m.count != 1) {
            words += std::to_string(m.count);
            words += " x ";
        }
        words += enemyName(m.enemy, enemyNames);
    }
    return words;
}

// A damaged list shows its damage text in place of the members, after the same three-digit number.
std::string groupWords(const MemberList& list, const std::vector<std::string>& enemyNames)
{
    char number[8];
    std::snprintf(number, sizeof number, "%03d", list.group);
    std::string words = number;
    words += ": ";
    words += list.damage.empty() ? memberWords(list.members, enemyNames) : list.damage;
    return words;
}

// Gives a line per entry of each list with a chance, so a battle group listed twice gets two
// lines. A damaged group gives its damage text as the only line.
std::vector<std::string> chanceLines(const EncounterGroup& group,
                                     const std::vector<MemberList>& lists,
                                     const std::vector<std::string>& enemyNames)
{
    std::vector<std::string> lines;
    if (!group.damage.empty()) {
        lines.push_back(group.damage);
        return lines;
    }
    for (const auto& [list, chance, alternative] :
         {std::tuple{&group.listA, group.chance, false},
          std::tuple{&group.listB, group.alternativeChance, true}}) {
        if (chance == 0)
            continue;
        for (const Weighted& w : *list) {
            std::string line;
            // The group number is used directly as an index, which holds for lists in the order
            // readMemberLists returns them. A missing or damaged list is named by its number
            // instead.
            if (w.group < lists.size() && lists[w.group].damage.empty()) {
                for (const Member& m : lists[w.group].members) {
                    if (!line.empty())
                        line += ", ";
                    line += enemyName(m.enemy, enemyNames);
                    if (m.count != 1) {
                        line += " x";
                        line += std::to_string(m.count);
                    }
                }
            } else {
                line = "battle group " + std::to_string(w.group);
            }
            line += ": ";
            line += std::to_string(w.weight);
            if (w.weight == 0) {
                line += " in 8: never chosen";
            } else {
                // The two figures multiply: "3 in 8 of 12%" is 3 / 8 * 12 = 4.5 percent.
                line += " in 8 of ";
                line += std::to_string(chance);
                line += "%";
            }
            // Only list B depends on the event flag, so list A's lines carry no condition.
            if (alternative) {
                line += " while flag ";
                line += std::to_string(group.eventFlag);
                line += " is set";
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::uint16_t> readMap(std::span<const Byte> game)
{
    std::vector<std::uint16_t> map;
    // 128 * 160 cells of two bytes take 40960 bytes, so the map ends at 0x10B880, where the
    // encounter group addresses begin.
    const std::int64_t end = kEncounterMap + 2LL * kMapColumns * kMapRows;
    if (static_cast<std::int64_t>(game.size()) < end)
        return map;
    map.resize(static_cast<std::size_t>(kMapColumns * kMapRows));
    for (std::size_t k = 0; k < map.size(); ++k) {
        const auto at = static_cast<std::size_t>(kEncounterMap) + 2 * k;
        map[k] = static_cast<std::uint16_t>(game[at] | game[at + 1] << 8);
    }
    return map;
}

// Works in two passes: the first validates each request and gathers the wanted values, the second
// compares them with the image. One bad cell therefore stops the entire step.
Plan planMapCells(std::span<const Byte> game, const std::vector<Cell>& cells)
{
    Plan plan;
    plan.step.table = "encounter_map";
    if (static_cast<std::int64_t>(game.size()) < kEncounterMap + 2LL * kMapColumns * kMapRows) {
        plan.refusals.push_back("The image ends before the encounter map.");
        return plan;
    }
    // The last value given for a cell counts.
    std::map<int, std::uint16_t> wanted;
    for (const Cell& c : cells) {
        if (c.column < 0 || c.column >= kMapColumns || c.row < 0 || c.row >= kMapRows) {
            plan.refusals.push_back("Cell " + std::to_string(c.column) + "," +
                                    std::to_string(c.row) + " is outside the map of 128 x 160.");
            continue;
        }
        // A number outside the known groups is accepted only when the cell already holds it. It
        // then causes no write, since the second pass skips unchanged cells.
        if (c.group >= kEncounterGroupCount && mapCell(game, c.column, c.row) != c.group) {
            plan.refusals.push_back("Cell " + std::to_string(c.column) + "," +
                                    std::to_string(c.row) + ": encounter group " +
                                    std::to_string(c.group) + " does not exist (0-202).");
            continue;
        }
        wanted[c.row * kMapColumns + c.column] = c.group;
    }
    if (!plan.ok())
        return plan;
    // The map yields cells in ascending number whatever order they were asked in, and the joining
    // below depends on that because it looks only at the latest write.
    for (const auto& [cell, group] : wanted) {
        // Asking for values the cells already hold gives a valid plan with no writes. An unchanged
        // cell also splits a run in two.
        if (mapCell(game, cell % kMapColumns, cell / kMapColumns) == group)
            continue;
        const RomPosition at(static_cast<std::int32_t>(513 + kEncounterMap + 2 * cell));
        // Cells side by side in a row are one write.
        if (!plan.step.writes.empty()) {
            PendingWrite& last = plan.step.writes.back();
            // Changed cells 10, 11 and 13 become one write of four bytes and one of two. The test
            // is on position alone, so the last cell of a row also joins the first cell of the
            // next.
            if (last.position + static_cast<std::int32_t>(last.bytes.size()) == at) {
                last.bytes.push_back(static_cast<Byte>(group));
                last.bytes.push_back(static_cast<Byte>(group >> 8));
                // Each changed cell is recorded, even when its bytes were added to an earlier
                // write.
                plan.step.records.push_back(cell);
                continue;
            }
        }
        plan.step.writes.push_back(
            PendingWrite{at, {static_cast<Byte>(group), static_cast<Byte>(group >> 8)}});
        plan.step.records.push_back(cell);
    }
    return plan;
}

// Narrows down in three steps: battle groups that hold the enemy, encounter groups that can start
// one of those, then cells that hold such an encounter group. Damaged lists and groups are passed
// over.
Appearance whereEnemy(std::span<const std::uint16_t> map, const std::vector<MemberList>& lists,
                      const std::vector<EncounterGroup>& groups, int enemy)
{
    Appearance where;
    // Indexed by battle group number, so it needs every undamaged list's number to be below the
    // size of the list vector, as it is in what readMemberLists returns.
    std::vector<bool> holds(lists.size(), false);
    for (const MemberList& l : lists) {
        if (!l.damage.empty())
            continue;
        for (const Member& m : l.members) {
            if (m.enemy != enemy)
                continue;
            where.battleGroups.push_back({l.group, m.count});
            holds[static_cast<std::size_t>(l.group)] = true;
            // Stopping at the first match lists a battle group once even if the enemy is in
            // several of its entries.
            break;
        }
    }
    std::vector<bool> starts(static_cast<std::size_t>(kEncounterGroupCount), false);
    for (const EncounterGroup& e : groups) {
        // Group 0 stands for no encounters on the map, so it is left out here as it is in the cell
        // pass.
        if (!e.damage.empty() || e.number == 0)
            continue;
        for (const auto& [list, chance, which] : {std::tuple{&e.listA, e.chance, 'A'},
                                                  std::tuple{&e.listB, e.alternativeChance, 'B'}}) {
            if (chance == 0)
                continue;
            for (const Weighted& w : *list) {
                // An entry of weight 0 is never chosen: it starts no battle.
                if (w.weight == 0 || w.group >= holds.size() || !holds[w.group])
                    continue;
                where.starts.push_back({e.number, which, w.group, w.weight, chance});
                // Each matching entry becomes a start, but the encounter group is listed once. The
                // result is ascending because the groups are visited in the order given, which is
                // by number from the reader.
                if (!starts[static_cast<std::size_t>(e.number)]) {
                    starts[static_cast<std::size_t>(e.number)] = true;
                    where.encounterGroups.push_back(e.number);
                }
            }
        }
    }
    // The index in the row-major map is itself the cell number. Values beyond the known encounter
    // groups are dropped by the size test.
    for (std::size_t k = 0; k < map.size(); ++k) {
        if (map[k] != 0 && map[k] < starts.size() && starts[map[k]])
            where.cells.push_back(static_cast<int>(k));
    }
    return where;
}

// Converts a hue, saturation and value computed from the number alone to RGB, so a group keeps its
// colour whatever the image holds. Group 1 has hue 137.508 degrees, saturation 0.70 and value
// 0.80, which comes out as 0x3DCC67.
std::uint32_t groupColour(std::uint16_t group)
{
    if (group == 0)
        return 0x202428;
    // Hues a golden angle apart, so that groups with near numbers differ; saturation and value
    // in three steps each, never dark.
    const double hue = std::fmod(group * 137.508, 360.0) / 60.0;
    // Saturation changes with each number and value with every third, so nine numbers in a row go
    // through the nine pairs.
    const double saturation = 0.55 + 0.15 * (group % 3);
    const double value = 0.80 + 0.10 * ((group / 3) % 3);
    const int sector = static_cast<int>(hue) % 6;
    // The fraction is the place within a 60-degree sector. Across it q falls from value to p while
    // t rises from p to value, which makes neighbouring sectors meet without a jump.
    const double f = hue - std::floor(hue);
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    // These starting values are already right for sector 0, which is why the switch has no case
    // for it.
    double r = value, g = t, b = p;
    switch (sector) {
    case 1:
        r = q, g = value, b = p;
        break;
    case 2:
        r = p, g = value, b = t;
        break;
    case 3:
        r = p, g = q, b = value;
        break;
    case 4:
        r = t, g = p, b = value;
        break;
    case 5:
        r = value, g = p, b = q;
        break;
    default:
        break;
    }
    // Clamping before scaling keeps a rounding error from pushing a channel past 255 and into its
    // neighbour's bits.
    const auto channel = [](double c) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace tervik::encounters
