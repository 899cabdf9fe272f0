#pragma once

#include "core/image/rom_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tervik::world {

// Where the people and objects stand: for each 256 x 256-pixel area of the map (32 columns by 40
// rows, area = row * 32 + column), a list of the NPCs placed in it. The placement table holds an
// offset a area, two bytes, low byte first: 0 for none, else the low 16 bits of the list's address
// in bank 0xCF (game-image offset 0x0F0000 + value). A list is a count (two bytes), then that many
// entries of four: the NPC (two bytes), then y, then x (a byte each, pixels from the area's top
// left corner; y first).
inline constexpr std::int64_t kPlacementTable = 0x0F61E7;
inline constexpr int kAreaColumns = 32;
inline constexpr int kAreaRows = 40;
inline constexpr int kAreaCount = kAreaColumns * kAreaRows; // 1,280
inline constexpr int kAreaPixels = 256;
inline constexpr std::int64_t kListBank = 0x0F0000;
inline constexpr std::int64_t kListArea = 0x0F6BE7;
inline constexpr std::int64_t kListAreaEnd = 0x0F8985; // the first byte after it
inline constexpr int kEntrySize = 4;
inline constexpr int kNpcCount = 1584; // the records of People and Objects
inline constexpr const char* kPlacementsKey = "npc_placements";

struct Placement
{
    std::uint16_t npc = 0;
    Byte y = 0; // pixels from the area's top edge
    Byte x = 0; // pixels from the area's left edge
    friend bool operator==(const Placement&, const Placement&) = default;
};

// An area's list as the image holds it.
struct AreaList
{
    int area = 0;
    std::int64_t offset = 0; // in the game image; 0 for an area without a list
    std::vector<Placement> placements;
    std::int64_t owned = 0; // bytes the list may use, its count included
    std::string damage;     // "(list damaged: ...)"; the list is not editable then
};

// Every area's list, each offset checked before it is followed: one outside the lists' area, or
// a count that runs past the bytes the list owns (up to the next list by address, the last up to
// the end of the area), is said in damage and never read past.
[[nodiscard]] std::vector<AreaList> readPlacements(std::span<const Byte> game);
[[nodiscard]] bool holdsPlacements(std::span<const Byte> game);

// A placement's place on the whole map, in pixels.
struct MapPoint
{
    int x = 0;
    int y = 0;
};
[[nodiscard]] MapPoint mapPoint(int area, const Placement& p);
// The area a map position lies in.
[[nodiscard]] int areaAt(int x, int y);

// An area's list changed in place, within the bytes it owns: offsets are never rewritten and
// nothing moves. Refused when the area has no list, its list is damaged, an NPC is not one of
// 0-1583, or the list would need more bytes than it owns (with the number that fit).
struct Plan
{
    WriteSet step;
    std::vector<std::string> refusals;
    [[nodiscard]] bool ok() const { return refusals.empty(); }
};
[[nodiscard]] Plan planPlacements(const std::vector<AreaList>& lists, int area,
                                  const std::vector<Placement>& placements);

// "area 39, 1,904 x 424": where a placement stands on the map.
[[nodiscard]] std::string whereWords(int area, const Placement& p);
// The first placement of an NPC: its area and entry, or area -1 when it is placed nowhere.
struct Found
{
    int area = -1;
    Placement placement;
};
[[nodiscard]] Found findPlacement(const std::vector<AreaList>& lists, int npc);

// "1407 at 16,112; 1408 at 40,96", "(none)", or the damage.
[[nodiscard]] std::string placementWords(const AreaList& list);

} // namespace tervik::world
