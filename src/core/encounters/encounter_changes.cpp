/*
 * Finds what differs in the encounter data of two game images and words each difference. The data
 * is decoded on both sides into member lists, encounter groups, placements and map cells, which
 * are compared entry by entry at the same index. Each difference becomes an EncounterChange that
 * carries its set's key, and that key later decides its title and its wording. The data can come
 * from a whole game image or from the buffer readEncounterStretch fills, since both use the same
 * offsets.
 */
#include "core/encounters/encounter_changes.h"

namespace tervik::encounters {

namespace {

// Weights are written as eighths: weight 3 for group 12 and weight 5 for group 7 give "3/8 group
// 12, 5/8 group 7".
std::string listWords(const std::vector<Weighted>& list)
{
    if (list.empty())
        return "(none)";
    std::string words;
    for (const Weighted& w : list) {
        if (!words.empty())
            words += ", ";
        words += std::to_string(w.weight);
        words += "/8 group ";
        words += std::to_string(w.group);
    }
    return words;
}

// A damage text takes the place of the members whenever there is one.
std::string membersOf(const MemberList& list, const std::vector<std::string>& names)
{
    return list.damage.empty() ? memberWords(list.members, names) : list.damage;
}

} // namespace

// An unknown key gives an empty title, and isSetKey takes just that as its answer. A new set
// therefore needs its title here before its key is recognised.
std::string setTitle(const std::string& key)
{
    if (key == kMembersKey)
        return "Battle Group Members";
    if (key == kEncounterGroupsKey)
        return "Encounter Groups";
    if (key == kMapKey)
        return "Encounter Map";
    if (key == world::kPlacementsKey)
        return "NPC Placements";
    return {};
}

bool isSetKey(const std::string& key)
{
    return !setTitle(key).empty();
}

std::string EncounterChange::words(bool withNumber) const
{
    std::string text;
    // A map cell is worded by its column and row, so withNumber and what play no part here. The
    // number counts cells row by row: kMapColumns + 3 reads as "cell 3,1".
    if (set == kMapKey) {
        text += "cell ";
        text += std::to_string(number % kMapColumns);
        text += ",";
        text += std::to_string(number / kMapColumns);
        text += " ";
        text += before;
        text += " -> ";
        text += after;
        return text;
    }
    if (withNumber) {
        text += std::to_string(number);
        text += " ";
    }
    text += what;
    text += " ";
    text += before;
    text += " -> ";
    text += after;
    return text;
}

std::string EncounterChange::line() const
{
    std::string text = set;
    text += " ";
    text += std::to_string(number);
    if (!name.empty()) { // an encounter group has no name of its own
        text += " \"";
        text += name;
        text += "\"";
    }
    text += ": ";
    // The number already stands at the front of the line, so words() is told to leave it out.
    text += words(false);
    return text;
}

RomStatus readEncounterStretch(const RomFile& rom, std::vector<Byte>& game)
{
    const auto first = static_cast<std::size_t>(kEncounterDataFirst);
    // The buffer starts at game offset 0, with zeros before the stretch, so the decoders can use
    // their usual offsets. It has its full size before the read, so holdsEncounters accepts it
    // even when the read fails; the returned status has to be checked.
    game.assign(static_cast<std::size_t>(kEncounterDataEnd), 0);
    return rom.read(RomPosition(static_cast<std::int32_t>(513 + first)),
                    std::span<Byte>(game).subspan(first));
}

bool holdsEncounters(std::span<const Byte> game)
{
    return static_cast<std::int64_t>(game.size()) >= kEncounterDataEnd;
}

std::vector<std::pair<std::int64_t, std::int64_t>> encounterAreas()
{
    // Half-open ranges of game offsets. The placement table and the map are sized at two bytes an
    // entry.
    return {{world::kPlacementTable, world::kPlacementTable + 2LL * world::kAreaCount},
            {world::kListArea, world::kListAreaEnd},
            {kEncounterMap, kEncounterMap + 2LL * kMapColumns * kMapRows},
            {kEncounterArea, kEncounterAreaEnd},
            {kMemberArea, kMemberAreaEnd}};
}

std::vector<EncounterChange> encounterChanges(std::span<const Byte> before,
                                              std::span<const Byte> after,
                                              const std::vector<std::string>& beforeNames,
                                              const std::vector<std::string>& afterNames)
{
    std::vector<EncounterChange> changes;
    // Both images must reach the end of the data before anything is decoded; otherwise the result
    // is empty, which here does not mean that they are equal.
    if (!holdsEncounters(before) || !holdsEncounters(after))
        return changes;
    const std::vector<MemberList> listsBefore = readMemberLists(before);
    const std::vector<MemberList> listsAfter = readMemberLists(after);
    for (std::size_t g = 0; g < listsBefore.size() && g < listsAfter.size(); ++g) {
        const MemberList& a = listsBefore[g];
        const MemberList& b = listsAfter[g];
        if (a.members == b.members && a.damage == b.damage)
            continue;
        // The name is the list as it stands afterwards, so it matches the last value.
        changes.push_back({kMembersKey, b.group, membersOf(b, afterNames), "members",
                           membersOf(a, beforeNames), membersOf(b, afterNames)});
    }
    const std::vector<EncounterGroup> groupsBefore = readEncounterGroups(before);
    const std::vector<EncounterGroup> groupsAfter = readEncounterGroups(after);
    for (std::size_t n = 0; n < groupsBefore.size() && n < groupsAfter.size(); ++n) {
        const EncounterGroup& a = groupsBefore[n];
        const EncounterGroup& b = groupsAfter[n];
        // Values are compared as the text they will be shown as, and equal texts add nothing.
        const auto add = [&](const char* what, const std::string& x, const std::string& y) {
            if (x != y)
                changes.push_back({kEncounterGroupsKey, b.number, "", what, x, y});
        };
        // When either side is damaged, the group gets at most one change and its fields are not
        // compared. The intact side reads "(readable)"; two sides with the same damage text give
        // no change.
        if (!a.damage.empty() || !b.damage.empty()) {
            add("group", a.damage.empty() ? "(readable)" : a.damage,
                b.damage.empty() ? "(readable)" : b.damage);
            continue;
        }
        add("event_flag", std::to_string(a.eventFlag), std::to_string(b.eventFlag));
        add("chance", std::to_string(a.chance), std::to_string(b.chance));
        add("alternative_chance", std::to_string(a.alternativeChance),
            std::to_string(b.alternativeChance));
        add("list A", listWords(a.listA), listWords(b.listA));
        add("list B", listWords(a.listB), listWords(b.listB));
    }
    // The placements of the people and objects, area by area.
    {
        const std::vector<world::AreaList> a = world::readPlacements(before);
        const std::vector<world::AreaList> b = world::readPlacements(after);
        for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
            // The damage is compared too, so a list whose placements match is still reported when
            // only its damage text differs.
            if (a[k].placements == b[k].placements && a[k].damage == b[k].damage)
                continue;
            changes.push_back({world::kPlacementsKey, b[k].area, "", "placements",
                               world::placementWords(a[k]), world::placementWords(b[k])});
        }
    }
    const std::vector<std::uint16_t> mapBefore = readMap(before);
    const std::vector<std::uint16_t> mapAfter = readMap(after);
    // The index runs over the first map and is used on both, so this relies on readMap giving two
    // maps of one size.
    for (std::size_t k = 0; k < mapBefore.size(); ++k) {
        if (mapBefore[k] == mapAfter[k])
            continue;
        // Cells lie row by row, and EncounterChange::words splits the number in the same way; the
        // two must stay in step.
        const int column = static_cast<int>(k) % kMapColumns;
        const int row = static_cast<int>(k) / kMapColumns;
        changes.push_back({kMapKey, static_cast<int>(k),
                           "column " + std::to_string(column) + ", row " + std::to_string(row),
                           "group", std::to_string(mapBefore[k]), std::to_string(mapAfter[k])});
    }
    return changes;
}

} // namespace tervik::encounters
