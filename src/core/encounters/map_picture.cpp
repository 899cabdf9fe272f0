/*
 * Paints a grid of group numbers into a plain RGB buffer and turns such a buffer into PNG bytes
 * through libpng. drawMap sizes the buffer from the scale, then fills one square after another,
 * taking the colour from groupColour and dimming or framing it when cells are highlighted. pixel
 * and encodePng read the same layout: rows from the top, three bytes a pixel, no padding between
 * rows.
 */
#include "core/encounters/map_picture.h"

#include <png.h>

#include <cstring>

namespace tervik::encounters {

// Gives 0xRRGGBB. The caller keeps x and y within the picture, as nothing is checked here. With
// width 512, pixel (1, 2) starts at byte 3 * (2 * 512 + 1) = 3075.
std::uint32_t MapPicture::pixel(int x, int y) const
{
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x));
    return static_cast<std::uint32_t>(rgb[at]) << 16 |
           static_cast<std::uint32_t>(rgb[at + 1]) << 8 | rgb[at + 2];
}

// Scales each channel by itself to three tenths, rounded down, so nothing carries into its
// neighbour: 0xFF8000 becomes 0x4C2600.
std::uint32_t dimmed(std::uint32_t colour)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (((colour >> shift) & 0xFF) * 3 / 10) << shift;
    return out;
}

MapPicture drawMap(std::span<const std::uint16_t> map, int scale,
                   const std::vector<int>* highlighted)
{
    MapPicture picture;
    picture.scale = scale;
    picture.width = kMapColumns * scale;
    picture.height = kMapRows * scale;
    picture.rgb.assign(
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3, 0);
    std::vector<bool> lit;
    // A null list means no highlighting at all, while an empty one dims the whole map. Numbers off
    // the map are skipped and repeated ones do no harm.
    if (highlighted) {
        lit.assign(static_cast<std::size_t>(kMapColumns * kMapRows), false);
        for (const int cell : *highlighted) {
            if (cell >= 0 && cell < kMapColumns * kMapRows)
                lit[static_cast<std::size_t>(cell)] = true;
        }
    }
    for (int row = 0; row < kMapRows; ++row) {
        for (int column = 0; column < kMapColumns; ++column) {
            const auto cell = static_cast<std::size_t>(row * kMapColumns + column);
            // Cells past the end of a short map are drawn as group 0.
            const std::uint16_t group = cell < map.size() ? map[cell] : 0;
            std::uint32_t colour = groupColour(group);
            // At scale 1 or 2 each pixel of a square is an edge, so a frame would hide the group's
            // colour; at 3 one pixel still shows it.
            const bool framed = highlighted && lit[cell] && scale >= 3;
            if (highlighted && !lit[cell])
                colour = dimmed(colour);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const bool edge = dx == 0 || dy == 0 || dx == scale - 1 || dy == scale - 1;
                    const std::uint32_t c = framed && edge ? 0xFFFFFF : colour;
                    const std::size_t at = 3 * (static_cast<std::size_t>(row * scale + dy) *
                                                    static_cast<std::size_t>(picture.width) +
                                                static_cast<std::size_t>(column * scale + dx));
                    picture.rgb[at] = static_cast<Byte>(c >> 16);
                    picture.rgb[at + 1] = static_cast<Byte>(c >> 8);
                    picture.rgb[at + 2] = static_cast<Byte>(c);
                }
            }
        }
    }
    return picture;
}

std::vector<Byte> encodePng(const MapPicture& picture, std::string& error)
{
    png_image image;
    // libpng's simplified interface expects a zeroed structure with its version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(3 * picture.width);
    // Asked for its size first, then written into a buffer of that size.
    png_alloc_size_t size = 0;
    std::vector<Byte> bytes;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), stride, nullptr)) {
        bytes.resize(size);
        if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), stride,
                                       nullptr))
            bytes.clear();
        else
            bytes.resize(size);
    }
    // Empty bytes stand for a failure of either call.
    if (bytes.empty())
        error = image.message[0] ? image.message : "the picture could not be encoded";
    png_image_free(&image);
    return bytes;
}

} // namespace tervik::encounters
