#pragma once

#include <QString>

namespace tervik {

// The settings the program keeps for the user (in QSettings): the emulator's command line and
// the clean copy of the game that patches are made against.
namespace programSettings {

// The emulator's command line as set, or the first of mednafen, snes9x-gtk and bsnes found on
// the PATH ("mednafen %f"); empty when none.
[[nodiscard]] QString emulatorCommand();
void setEmulatorCommand(const QString& command);
// The clean image's path as set; empty when none.
[[nodiscard]] QString cleanImage();
void setCleanImage(const QString& path);

} // namespace programSettings

} // namespace tervik
