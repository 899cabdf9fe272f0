#pragma once

#include "core/image/rom_file.h"

#include <QString>
#include <string>

namespace tervik {

// Text between the windows and the core, in UTF-8, so that the game text codec can name a
// character it refuses as the user typed it.
[[nodiscard]] std::string toGameText(const QString& text);
[[nodiscard]] QString fromGameText(const std::string& text);

// The message for a write that the system refused, naming the file and the reason.
[[nodiscard]] QString writeFailureMessage(const RomFile& rom, const RomStatus& status);
// The message for a read that the system refused.
[[nodiscard]] QString readFailureMessage(const RomFile& rom, const RomStatus& status);

} // namespace tervik
