/*
 * Starts the configured emulator on the open image and shows the window where its command is set.
 * The constructor ties two menu actions to two slots. Playing runs a chain of checks that stops at
 * the first failure: an image must be open, a command must be set, unapplied edits must be
 * settled, and then startEmulator has to succeed.
 */
#include "desktop/emulator_controller.h"

#include "desktop/desktop_session.h"
#include "desktop/editor_windows.h"
#include "desktop/emulator.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "session/program_settings.h"
#include "windows/settings/frm_settings.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace tervik {

EmulatorController::EmulatorController(DesktopContext& context, QAction* play, QAction* settings,
                                       QObject* parent)
    : QObject(parent), m_context(context)
{
    connect(play, &QAction::triggered, this, &EmulatorController::playInEmulator);
    connect(settings, &QAction::triggered, this, &EmulatorController::showSettings);
    m_context.session.offerWhileOpen({play});
}

void EmulatorController::showSettings()
{
    // m_settingsWindow is a QPointer, so it turns null by itself once Qt destroys the subwindow,
    // and the next call builds a new form instead of touching a dead one.
    if (m_context.places.isShown(m_settingsWindow.data())) {
        m_context.places.activate(m_settingsWindow);
        return;
    }
    m_settingsWindow = m_context.places.host(new frmSettings, frmSettings::kWindowSize,
                                             WindowBorder::Sizable, QPoint(100, 100));
}

bool EmulatorController::playInEmulator()
{
    const RomFile* rom = m_context.session.rom();
    if (!rom)
        return false;
    const QString command = programSettings::emulatorCommand();
    // A command of blanks alone counts as unset and does not reach startEmulator.
    if (command.trimmed().isEmpty()) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("Set an emulator in Settings: File > Settings..., for "
                                       "instance \"mednafen %f\"."));
        return false;
    }
    // The emulator reads the file: what is not applied yet is asked about first.
    if (!m_context.editors.settleAllEdits())
        return false;
    QString program;
    QString error;
    if (!startEmulator(command, rom->path(), program, error)) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("Could not start %1: %2.").arg(program, error));
        return false;
    }
    // The path is held as raw file system bytes; startEmulator gets those, and this decoded copy
    // serves the status message alone.
    const QString image = QFile::decodeName(QByteArray::fromStdString(rom->path()));
    m_context.frame.statusBar()->showMessage(
        tr("Started %1 with %2").arg(program, QFileInfo(image).fileName()));
    return true;
}

} // namespace tervik
