#pragma once

#include "core/encounters/map_picture.h"
#include "core/world/npc_placements.h"

#include <span>
#include <vector>

namespace tervik::world {

// What an NPC is, by its type: a person is talked to; an item box (presents, trash cans) and an
// object are checked.
enum class NpcKind
{
    Person = 1,
    ItemBox = 2,
    Object = 3,
    Other = 0, // a type the game has no kind for
};

// One placement on the map: where (map pixels), which NPC, what it is.
struct Marker
{
    int x = 0;
    int y = 0;
    int area = 0;
    int entry = 0; // in the area's list
    int npc = 0;
    NpcKind kind = NpcKind::Other;
};
[[nodiscard]] NpcKind kindOf(std::span<const Byte> game, int npc);
[[nodiscard]] std::vector<Marker> markers(std::span<const Byte> game);

// The colours the layer draws each kind in.
[[nodiscard]] std::uint32_t markerColour(NpcKind kind);
// The people layer over a map picture: each placement a marker of about a cell's size at its
// map position (a square for a person, a diamond for an item box, a frame for an object).
void drawMarkers(encounters::MapPicture& picture, const std::vector<Marker>& markers);

} // namespace tervik::world
