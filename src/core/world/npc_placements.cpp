/*
 * Reads the per-area NPC lists from a game image and turns an edited list back into a write at the
 * same place. readPlacements checks offsets and counts and works out how many bytes a list owns;
 * planPlacements relies on that result, refusing what would not fit. The other functions convert
 * between area and map positions, search the lists and word placements for display. Nothing here
 * changes the image: a plan only carries the bytes to write.
 */
#include "core/world/npc_placements.h"

#include <algorithm>
#include <cstdio>

namespace tervik::world {

namespace {

// Low byte first: the bytes E7 6B give 0x6BE7. There is no bounds check, so the caller must know
// that at and at + 1 lie in the image.
std::uint32_t wordAt(std::span<const Byte> game, std::int64_t at)
{
    return static_cast<std::uint32_t>(game[static_cast<std::size_t>(at)] |
                                      game[static_cast<std::size_t>(at + 1)] << 8);
}

std::string hex(std::int64_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06llX", static_cast<unsigned long long>(value));
    return buffer;
}

} // namespace

bool holdsPlacements(std::span<const Byte> game)
{
    // The table's 1,280 words end where the list area starts, so an image that reaches the end of
    // the lists holds the table too.
    return static_cast<std::int64_t>(game.size()) >= kListAreaEnd;
}

std::vector<AreaList> readPlacements(std::span<const Byte> game)
{
    std::vector<AreaList> lists;
    if (!holdsPlacements(game))
        return lists;
    lists.reserve(kAreaCount);
    std::vector<std::int64_t> starts;
    for (int area = 0; area < kAreaCount; ++area) {
        AreaList l;
        l.area = area;
        const std::uint32_t value =
            wordAt(game, kPlacementTable + 2 * static_cast<std::int64_t>(area));
        if (value != 0) {
            const std::int64_t offset = kListBank + value;
            // The count alone takes two bytes, so the last offset accepted is 0x0F8983. A refused
            // offset is not stored: l.offset stays 0, and only damage tells this area from one
            // without a list.
            if (offset < kListArea || offset + 2 > kListAreaEnd)
                l.damage =
                    "(list damaged: its offset " + hex(offset) + " is outside the placement lists)";
            else {
                l.offset = offset;
                starts.push_back(offset);
            }
        }
        lists.push_back(std::move(l));
    }
    // Each list owns the bytes up to the next list's start (the end of the area for the last).
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (AreaList& l : lists) {
        if (l.offset == 0)
            continue;
        // The first start strictly above this one, so areas sharing an offset own the same bytes
        // instead of none. Starts 0x0F6BE7 and 0x0F6BF1 give the first list 10 bytes.
        const auto next = std::upper_bound(starts.begin(), starts.end(), l.offset);
        l.owned = (next == starts.end() ? kListAreaEnd : *next) - l.offset;
        const std::int64_t count = wordAt(game, l.offset);
        // Checked before an entry is read: with 10 bytes owned, a count of 2 passes (2 + 8) and 3
        // fails (14). A list that fails keeps its offset but gets no placements.
        if (2 + kEntrySize * count > l.owned) {
            l.damage = "(list damaged: its count " + std::to_string(count) + " runs past the " +
                       std::to_string(l.owned) + " bytes it owns)";
            continue;
        }
        l.placements.resize(static_cast<std::size_t>(count));
        const Byte* entry = game.data() + l.offset + 2;
        for (Placement& p : l.placements) {
            p = Placement{static_cast<std::uint16_t>(entry[0] | entry[1] << 8), entry[2], entry[3]};
            entry += kEntrySize;
        }
    }
    return lists;
}

MapPoint mapPoint(int area, const Placement& p)
{
    // Area 39 is column 7, row 1, so x 112, y 168 in it lies at 7 * 256 + 112 = 1904 and 256 + 168
    // = 424.
    return MapPoint{(area % kAreaColumns) * kAreaPixels + p.x,
                    (area / kAreaColumns) * kAreaPixels + p.y};
}

int areaAt(int x, int y)
{
    // The position must lie on the map: an x of 8192 would count as column 0 of the next row.
    return (y / kAreaPixels) * kAreaColumns + x / kAreaPixels;
}

Plan planPlacements(const std::vector<AreaList>& lists, int area,
                    const std::vector<Placement>& placements)
{
    Plan plan;
    plan.step.table = kPlacementsKey;
    plan.step.records = {area};
    if (area < 0 || static_cast<std::size_t>(area) >= lists.size()) {
        plan.refusals.push_back("There is no area " + std::to_string(area) + " (areas are 0 to " +
                                std::to_string(kAreaCount - 1) + ").");
        return plan;
    }
    const AreaList& l = lists[static_cast<std::size_t>(area)];
    const std::string name = "Area " + std::to_string(area);
    if (!l.damage.empty()) {
        plan.refusals.push_back(name + " cannot be edited: " + l.damage + ".");
        return plan;
    }
    // Asking for an empty list where there is none changes nothing, so that plan is ok and has no
    // writes.
    if (l.offset == 0) {
        if (!placements.empty())
            plan.refusals.push_back(name + " has no list of its own (the placement table holds 0 "
                                           "for it), so it cannot get an NPC here: lists are "
                                           "never added or moved.");
        return plan;
    }
    for (std::size_t k = 0; k < placements.size(); ++k) {
        if (placements[k].npc >= kNpcCount)
            plan.refusals.push_back(name + " entry " + std::to_string(k + 1) + ": NPC " +
                                    std::to_string(placements[k].npc) + " is not one of 0 to " +
                                    std::to_string(kNpcCount - 1) + ".");
    }
    const std::int64_t needed = 2 + kEntrySize * static_cast<std::int64_t>(placements.size());
    // Three entries need 14 bytes; for a list owning 10 the refusal says that (10 - 2) / 4 = 2
    // fit.
    if (needed > l.owned) {
        const std::int64_t fit = (l.owned - 2) / kEntrySize;
        plan.refusals.push_back(name + " holds at most " + std::to_string(fit) +
                                (fit == 1 ? " placement" : " placements") +
                                " in the bytes its list owns; the lists after it never move.");
    }
    if (!plan.ok())
        return plan;
    std::vector<Byte> bytes;
    bytes.reserve(static_cast<std::size_t>(needed));
    // The whole list area is 7,582 bytes, so a list that passed the check above has at most 1,895
    // entries and its count fits two bytes.
    const auto count = static_cast<std::uint32_t>(placements.size());
    bytes.push_back(static_cast<Byte>(count & 0xFF));
    bytes.push_back(static_cast<Byte>(count >> 8));
    // y goes before x, as readPlacements takes them. NPC 1407 alone at x 112, y 16 gives 01 00 7F
    // 05 10 70; owned bytes past the new list are not written.
    for (const Placement& p : placements) {
        bytes.push_back(static_cast<Byte>(p.npc & 0xFF));
        bytes.push_back(static_cast<Byte>(p.npc >> 8));
        bytes.push_back(p.y);
        bytes.push_back(p.x);
    }
    plan.step.writes.push_back(
        PendingWrite{RomPosition(static_cast<std::int32_t>(513 + l.offset)), std::move(bytes)});
    return plan;
}

namespace {
std::string withCommas(int value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes where a multiple of three digits is left: 1904 becomes 1,904. A minus sign
        // would count as a digit, so the value must not be negative.
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += ',';
        out += digits[k];
    }
    return out;
}
} // namespace

std::string whereWords(int area, const Placement& p)
{
    const MapPoint at = mapPoint(area, p);
    return "area " + std::to_string(area) + ", " + withCommas(at.x) + " x " + withCommas(at.y);
}

Found findPlacement(const std::vector<AreaList>& lists, int npc)
{
    for (const AreaList& l : lists)
        for (const Placement& p : l.placements)
            if (p.npc == npc)
                return Found{l.area, p};
    return {};
}

std::string placementWords(const AreaList& list)
{
    // Asked first, because a damaged list has no placements either and would read as "(none)".
    if (!list.damage.empty())
        return list.damage;
    if (list.placements.empty())
        return "(none)";
    std::string words;
    for (const Placement& p : list.placements) {
        if (!words.empty())
            words += "; ";
        words += std::to_string(p.npc) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return words;
}

} // namespace tervik::world
