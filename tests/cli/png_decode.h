/*
 * Reads a whole PNG through libpng's simplified API into tightly packed RGB bytes, so that a test
 * can compare single pixels. A caller checks ok before it calls pixel, because a file that cannot
 * be opened as a PNG leaves rgb empty.
 */
#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

namespace tervik::testing {

// A PNG file decoded: its size and its pixels, three bytes each.
struct Decoded
{
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<Byte> rgb;
    [[nodiscard]] std::uint32_t pixel(int x, int y) const
    {
        // Rows follow each other without padding: in a picture 512 wide, pixel (2, 1) starts at
        // byte 3 * (512 + 2) = 1542. The caller keeps x and y inside the picture.
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x));
        return static_cast<std::uint32_t>(rgb[at]) << 16 |
               static_cast<std::uint32_t>(rgb[at + 1]) << 8 | rgb[at + 2];
    }
};

inline Decoded decodePng(const std::string& path)
{
    Decoded d;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return d;
    // Set before the size is taken: PNG_IMAGE_SIZE and the finishing read both go by this format,
    // not by the one stored in the file.
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    png_image_free(&image);
    return d;
}

} // namespace tervik::testing
