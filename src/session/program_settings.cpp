/*
 * Keeps two program-wide values in the shared settings store; each setter writes the key its
 * getter reads.
 */
#include "session/program_settings.h"

#include "session/settings_store.h"

#include <QSettings>
#include <QStandardPaths>

namespace tervik::programSettings {

namespace {
const QString kEmulatorKey = QStringLiteral("emulator/command");
const QString kCleanImageKey = QStringLiteral("patch/cleanImage");
} // namespace

// A stored command wins even when it is empty. Only while the key is absent are the programs below
// looked for, in list order, and the first one found is returned without being stored.
QString emulatorCommand()
{
    const QSettings& stored = settings::store();
    if (stored.contains(kEmulatorKey))
        return stored.value(kEmulatorKey).toString();
    for (const char* program : {"mednafen", "snes9x-gtk", "bsnes"}) {
        if (!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QLatin1String(program) + QStringLiteral(" %f");
    }
    return QString();
}

void setEmulatorCommand(const QString& command)
{
    settings::store().setValue(kEmulatorKey, command);
}

QString cleanImage()
{
    return settings::store().value(kCleanImageKey).toString();
}

void setCleanImage(const QString& path)
{
    settings::store().setValue(kCleanImageKey, path);
}

} // namespace tervik::programSettings
