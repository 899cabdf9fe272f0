/*
 * Converts between the window's Unicode text and the one-byte characters of the game text codec,
 * and words the messages for failed reads and writes.
 */
#include "shell/game_text.h"

#include <QCoreApplication>

namespace tervik {

std::string toGameText(const QString& text)
{
    std::string result;
    // Going through UCS-4 makes a character beyond the basic plane count once, not as two
    // surrogates, so "aé" followed by one emoji gives three bytes: 0x61, 0x7F, 0x7F.
    for (const char32_t c : text.toUcs4())
        result += c < 0x80 ? static_cast<char>(c) : '\x7F';
    return result;
}

QString fromGameText(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString writeFailureMessage(const RomFile& rom, const RomStatus& status)
{
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a place
    // marker.
    return QCoreApplication::translate("tervik", "Could not write to %1: %2.\n\nThe apply stopped "
                                                 "at that write. Bytes written before it are in "
                                                 "the file; nothing after it was written.")
        .arg(QString::fromLocal8Bit(rom.path()), QString::fromLocal8Bit(status.reason()));
}

QString readFailureMessage(const RomFile& rom, const RomStatus& status)
{
    return QCoreApplication::translate("tervik", "Could not read %1: %2.")
        .arg(QString::fromLocal8Bit(rom.path()), QString::fromLocal8Bit(status.reason()));
}

} // namespace tervik
