#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <vector>

namespace tervik::sample {

// A full-size image of our own making (not the game's): the 512-byte copier header, 3 MiB of
// game image with the internal title, readable names in the PSI, item and enemy tables and
// plausible values in every edited field. For trying the editor out.
inline constexpr std::size_t kImageSize = 512 + 3 * 1024 * 1024;

// mebibytes: the game image's size, 3 as sold, 4 (HiROM) or 6 (ExHiROM) as hacks expand it.
[[nodiscard]] std::vector<Byte> buildSampleImage(int mebibytes = 3);

} // namespace tervik::sample
