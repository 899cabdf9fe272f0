#pragma once

#include "shell/rom_file.h"

#include <QString>
#include <string>

namespace tervik {

// Text between the windows and the game text codec, one char per character typed. A character
// outside ASCII becomes one byte outside the game's character map, so it is stored as one 0 byte
// like any other character the game cannot show.
[[nodiscard]] std::string toGameText(const QString& text);
[[nodiscard]] QString fromGameText(const std::string& text);

// The message for a write that the system refused, naming the file and the reason.
[[nodiscard]] QString writeFailureMessage(const RomFile& rom, const RomStatus& status);
// The message for a read that the system refused.
[[nodiscard]] QString readFailureMessage(const RomFile& rom, const RomStatus& status);

} // namespace tervik
