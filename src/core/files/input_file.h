#pragma once

#include "core/image/rom_position.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tervik::files {

// The most a patch file or a table file may hold: far more than any of this game's patches or
// tables needs, little enough to read into memory at once.
inline constexpr std::size_t kMaxInputFile = 64 * 1024 * 1024;

// Reads a whole file that a user gave as input (a patch, a table file, a resolve file), never
// more than limit bytes of it. Refused, with a sentence naming the file, when it cannot be
// opened, is a folder, a FIFO, a device or anything else but a regular file, or holds more than
// limit bytes. A FIFO is never waited on.
struct Input
{
    bool ok = false;
    std::vector<Byte> bytes;
    std::string error; // "Could not read x.bps: it is a folder."
};
[[nodiscard]] Input readInputFile(const std::string& path, std::size_t limit = kMaxInputFile);
[[nodiscard]] std::string bytesText(std::size_t count); // "67,108,864 bytes (64 MiB)"

} // namespace tervik::files
