#pragma once

#include "core/tables/field.h"
#include "core/world/npc_placements.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tervik::world {

// Bytes 13-14 of an item box's record: below 0x100 the item it holds (0: nothing), from 0x100 up
// money, the word minus 0x100 dollars.
inline constexpr std::uint16_t kMoneyFrom = 0x100;
inline constexpr int kLastBoxItem = 253;
inline constexpr int kMostMoney = 0xFFFF - kMoneyFrom; // $65,279
inline constexpr int kContentsOffset = 13;

// One present box (an NPC of type 2): what it holds and where it stands.
struct PresentBox
{
    int npc = 0;
    std::uint16_t contents = 0;
    int sprite = 0;
    int flag = 0;
    std::string appearance; // "Always", "While the flag is clear", ...
    std::string holds;      // "Bread roll", "$1000", "Nothing"
    int area = -1;          // its first placement; -1 when it is placed nowhere
    Placement placement;
    std::string where; // "area 39, 1,904 x 424, near Onett", or "placed nowhere"
};

// Every item box of the image, in the order of the NPC numbers.
[[nodiscard]] std::vector<PresentBox> presentBoxes(std::span<const Byte> game,
                                                   const tables::NameLists& names);

// The name of the PSI Teleport destination nearest to a map position (its arrival point), or ""
// when the image names none.
[[nodiscard]] std::string nearestDestination(std::span<const Byte> game, MapPoint at);

// "Bread roll", "$1,000" or "Nothing": what a contents word gives the player.
[[nodiscard]] std::string contentsWords(std::uint16_t contents, const tables::NameLists& names);

} // namespace tervik::world
