#pragma once

class QSettings;

namespace tervik::settings {

// The program's settings, one object for the whole run: every read and write goes through it,
// so that nothing writes the settings file unasked (a QSettings object that goes away writes
// whatever is pending, also what another one set). Made at its first use, once the program is
// named; the file holds what it was told soon after, and everything at quit.
[[nodiscard]] QSettings& store();

// From hold to release nothing is written to the settings file: the program holds the writes
// while it starts, so that its first paint never waits for the disk, and releases them once
// the first window is on the screen. Released, a change is written from the event loop soon
// after it is made.
void holdWrites();
void releaseWrites();
[[nodiscard]] bool writesHeld();

} // namespace tervik::settings
