#include "widgets/game_text.h"

#include <QCoreApplication>

namespace tervik {

std::string toGameText(const QString& text)
{
    return text.toStdString(); // UTF-8
}

QString fromGameText(const std::string& text)
{
    return QString::fromStdString(text);
}

QString writeFailureMessage(const RomFile& rom, const RomStatus& status)
{
    if (status.isShortened()) {
        return QCoreApplication::translate("tervik", "%1.\n\nNothing was written.")
            .arg(QString::fromLocal8Bit(status.reason()));
    }
    return QCoreApplication::translate("tervik", "Could not write to %1: %2.\n\nThe apply stopped "
                                                 "at that write. Bytes written before it are in "
                                                 "the file; nothing after it was written.")
        .arg(QString::fromLocal8Bit(rom.path()), QString::fromLocal8Bit(status.reason()));
}

QString readFailureMessage(const RomFile& rom, const RomStatus& status)
{
    if (status.isShortened()) {
        return QCoreApplication::translate("tervik", "%1.\n\nThe record could not be read; the "
                                                     "form still shows what it showed before.")
            .arg(QString::fromLocal8Bit(status.reason()));
    }
    return QCoreApplication::translate("tervik", "Could not read %1: %2.")
        .arg(QString::fromLocal8Bit(rom.path()), QString::fromLocal8Bit(status.reason()));
}

} // namespace tervik
