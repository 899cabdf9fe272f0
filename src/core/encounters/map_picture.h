#pragma once

#include "core/encounters/encounter_data.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tervik::encounters {

// The encounter map as a picture: each cell a square of `scale` pixels in its group's colour.
struct MapPicture
{
    int width = 0;
    int height = 0;
    int scale = 1;
    std::vector<Byte> rgb; // row after row, three bytes a pixel
    [[nodiscard]] std::uint32_t pixel(int x, int y) const;
};

inline constexpr int kDefaultMapScale = 4;
// With highlighted cells (row * 128 + column, as Appearance::cells lists them) every other cell
// is dimmed, and a highlighted cell framed in white when a cell is 3 pixels or more.
[[nodiscard]] MapPicture drawMap(std::span<const std::uint16_t> map, int scale,
                                 const std::vector<int>* highlighted = nullptr);
// The colour a cell is drawn in.
[[nodiscard]] std::uint32_t dimmed(std::uint32_t colour);

// The picture as the bytes of a PNG file; empty, with the reason in error, when it cannot be
// encoded.
[[nodiscard]] std::vector<Byte> encodePng(const MapPicture& picture, std::string& error);

} // namespace tervik::encounters
