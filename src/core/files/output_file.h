#pragma once

#include "core/image/rom_position.h"

#include <span>
#include <string>
#include <vector>

namespace tervik::files {

// What a command that writes a new file (an export, a picture, a patch, a patched copy) may
// write over.
struct OutputRules
{
    bool force = false;              // an existing file may be replaced
    std::vector<std::string> inputs; // never replaced, even with force: the command reads them
};

// Why the file at path may not be written under these rules, or empty when it may: an existing
// file without force; one of the inputs (the same file, also under another name or through a
// link); a file another program (an editor) holds locked; a folder.
[[nodiscard]] std::string refusalToWrite(const std::string& path, const OutputRules& rules);

// Writes head and then body as the whole new file at path, after refusalToWrite. The file
// appears whole or not at all: a new name is created and removed again when the write fails;
// a file that is replaced is replaced by a complete one moved over it. Empty when written, else
// the reason.
[[nodiscard]] std::string writeNewFile(const std::string& path, std::span<const Byte> head,
                                       std::span<const Byte> body, const OutputRules& rules);
[[nodiscard]] std::string writeNewFile(const std::string& path, std::span<const Byte> bytes,
                                       const OutputRules& rules);

// Whether another open of the file holds a lock of either kind programs use (flock, or a POSIX
// record lock), as an editor holds on the image it has open.
[[nodiscard]] bool isLockedByAnother(const std::string& path);

} // namespace tervik::files
