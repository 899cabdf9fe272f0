/*
 * Turns the placement lists into markers and paints them on a map picture. markers joins each
 * placement with its map position and its NPC's kind; drawMarkers scales that position to the
 * picture and chooses shape and colour by kind. Where markers overlap, the later one covers the
 * earlier.
 */
#include "core/world/people_layer.h"

#include "core/encounters/encounter_data.h"
#include "core/tables/field.h"

#include <algorithm>
#include <cstdlib>

namespace tervik::world {

NpcKind kindOf(std::span<const Byte> game, int npc)
{
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    const std::int64_t at = npcs.recordPosition(npc).value() - 513;
    if (npc < 0 || npc >= npcs.count || at < 0 || at >= static_cast<std::int64_t>(game.size()))
        return NpcKind::Other;
    const Byte type = game[static_cast<std::size_t>(at)];
    // Types 1 to 3 equal the enum's values, which is what makes the cast valid; renumbering
    // NpcKind would break it.
    return type >= 1 && type <= 3 ? static_cast<NpcKind>(type) : NpcKind::Other;
}

std::vector<Marker> markers(std::span<const Byte> game)
{
    std::vector<Marker> out;
    for (const AreaList& l : readPlacements(game)) {
        for (std::size_t k = 0; k < l.placements.size(); ++k) {
            const Placement& p = l.placements[k];
            const MapPoint at = mapPoint(l.area, p);
            // The entry counts from 0 here, while refusals and the CSV position count from 1.
            out.push_back({at.x, at.y, l.area, static_cast<int>(k), p.npc, kindOf(game, p.npc)});
        }
    }
    return out;
}

std::uint32_t markerColour(NpcKind kind)
{
    switch (kind) {
    case NpcKind::Person:
        return 0xFFFFFF;
    case NpcKind::ItemBox:
        return 0xFFD21F;
    case NpcKind::Object:
        return 0x22E0FF;
    case NpcKind::Other:
        break;
    }
    // Reached by Other and by a value outside the enum, as the switch has no default.
    return 0xA0A0A0;
}

void drawMarkers(encounters::MapPicture& picture, const std::vector<Marker>& markers)
{
    // A cell is 64 map pixels; a marker about a cell across, never under 3 pixels.
    const int scale = picture.scale;
    // A marker is 2r + 1 pixels wide: 9 at scale 8, 3 at scale 1.
    const int r = std::max(1, scale / 2);
    const auto put = [&picture](int x, int y, std::uint32_t c) {
        // A marker near an edge reaches past the picture; without this its pixels would land in a
        // neighbouring row or outside rgb.
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            return;
        const std::size_t at =
            3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                 static_cast<std::size_t>(x));
        picture.rgb[at] = static_cast<Byte>(c >> 16);
        picture.rgb[at + 1] = static_cast<Byte>(c >> 8);
        picture.rgb[at + 2] = static_cast<Byte>(c);
    };
    for (const Marker& m : markers) {
        // Multiplied first to keep the place within a cell: at scale 8, x 1904 gives 15232 / 64 =
        // 238, while dividing first would give 232.
        const int cx = m.x * scale / encounters::kCellPixels;
        const int cy = m.y * scale / encounters::kCellPixels;
        const std::uint32_t c = markerColour(m.kind);
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                bool on = true;
                if (m.kind == NpcKind::ItemBox)
                    on = std::abs(dx) + std::abs(dy) <= r;
                else if (m.kind == NpcKind::Object)
                    on = std::abs(dx) == r || std::abs(dy) == r;
                if (on)
                    put(cx + dx, cy + dy, c);
            }
        }
    }
}

} // namespace tervik::world
