#pragma once

#include <QString>

#include <string>

namespace tervik {

// Starts an emulator on an image and returns at once: the command line of the settings ("mednafen
// %f"), split as a shell would split it but never run by one, with %f standing for the image's
// absolute path, byte for byte as the file system holds it (a name that is not UTF-8 included),
// as one argument; without %f the path goes last. False and the system's reason when the
// program cannot start.
[[nodiscard]] bool startEmulator(const QString& command, const std::string& imagePath,
                                 QString& program, QString& error);

} // namespace tervik
