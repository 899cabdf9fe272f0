#pragma once

#include "desktop/desktop_context.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMdiSubWindow;

namespace tervik {

// The emulator: File > Play in Emulator starts the one set in Settings with the image, and
// File > Settings... opens the window where it is set (with the clean image).
class EmulatorController : public QObject
{
    Q_OBJECT

public:
    EmulatorController(DesktopContext& context, QAction* play, QAction* settings,
                       QObject* parent = nullptr);

    // False when it could not be started (the user has been told why).
    bool playInEmulator();
    void showSettings();

private:
    DesktopContext& m_context;
    QPointer<QMdiSubWindow> m_settingsWindow;
};

} // namespace tervik
