#include "session/program_settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace tervik::programSettings {

namespace {
const QString kEmulatorKey = QStringLiteral("emulator/command");
const QString kCleanImageKey = QStringLiteral("patch/cleanImage");
} // namespace

QString emulatorCommand()
{
    const QSettings settings;
    if (settings.contains(kEmulatorKey))
        return settings.value(kEmulatorKey).toString();
    for (const char* program : {"mednafen", "snes9x-gtk", "bsnes"}) {
        if (!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QLatin1String(program) + QStringLiteral(" %f");
    }
    return QString();
}

void setEmulatorCommand(const QString& command)
{
    QSettings().setValue(kEmulatorKey, command);
}

QString cleanImage()
{
    return QSettings().value(kCleanImageKey).toString();
}

void setCleanImage(const QString& path)
{
    QSettings().setValue(kCleanImageKey, path);
}

} // namespace tervik::programSettings
