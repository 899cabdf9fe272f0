#pragma once

#include "core/compare/image_snapshot.h"
#include "core/history/image_history.h"
#include "core/image/rom_file.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace tervik::cli {

// The image opened for writing, as the editor opens it, with its history.
struct OpenImage
{
    std::unique_ptr<RomFile> rom;
    std::unique_ptr<history::ImageHistory> history;
};

// How a command uses the image it opens.
struct Use
{
    bool writes = false;     // the command writes steps
    bool noHistory = false;  // --no-history: writes go through without a history
    bool recovering = false; // recover itself, or a listing: a step cut short is not refused
    bool force = false;      // --force: write into a file the editor would ask about
};

// Opens an image for writing, telling on err what the editor would say of it. Refused (with the
// reason on err) when the file is, when a step cut short waits to be finished or rolled back,
// and, for a command that writes, when its steps cannot be recorded or (without force) when the
// editor would ask before opening it: no internal title, or a size no image of the game has.
// The image is locked from here on: a command that writes reads what it plans from after this.
[[nodiscard]] std::optional<OpenImage> openImage(const std::string& path, Use use,
                                                 std::ostream& err);

// Opens an image and its history for reading only, as the commands that only read do: nothing
// is written, not even a damaged line of the history moved aside; what is odd about the file and
// a step cut short are said on err, and the image is read as it stands.
[[nodiscard]] std::optional<OpenImage> openToRead(const std::string& path, std::ostream& err);

// Reads an image as the editor would, without writing to it or to its history; a step cut
// short is said on err, and the image read as it stands.
[[nodiscard]] std::unique_ptr<compare::ImageSnapshot> loadImage(const std::string& path,
                                                                std::ostream& err);

// "note: The import of 230 records ... was interrupted: ... It is read as it stands; ..."
void tellInterrupted(const history::Recovery& recovery, const std::string& path, std::ostream& err);

// Every command that writes calls this after it has read, under the image's lock, what it plans
// from, and before it writes. Tests set a hook here to stop a command at that point while
// another process tries to write the same image.
void beforeWrite();
void setBeforeWriteHook(std::function<void()> hook);

// Whether two paths name the same file (also through a link or another name).
[[nodiscard]] bool sameFile(const std::string& a, const std::string& b);

} // namespace tervik::cli
