#include "session/settings_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>

namespace tervik::settings {

namespace {

bool g_held = false;
bool g_pending = false; // a change held back

// Holds QSettings's own write from the event loop (an UpdateRequest it posts to itself after a
// change) while the writes are held.
class Gate : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !g_held)
            return false;
        g_pending = true;
        return true;
    }
};

QSettings* g_store = nullptr;

void writeAndForget()
{
    if (!g_store)
        return;
    g_store->sync();
    delete g_store;
    g_store = nullptr;
}

} // namespace

QSettings& store()
{
    if (!g_store) {
        g_store = new QSettings;
        static Gate gate;
        g_store->installEventFilter(&gate);
        // Written whole at quit (and once more when the program ends without one).
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
                if (g_store)
                    g_store->sync();
            });
        qAddPostRoutine(writeAndForget);
    }
    return *g_store;
}

void holdWrites()
{
    g_held = true;
}

void releaseWrites()
{
    if (!g_held)
        return;
    g_held = false;
    if (g_pending && g_store) {
        g_pending = false;
        QTimer::singleShot(0, g_store, [] {
            if (g_store)
                g_store->sync();
        });
    }
}

bool writesHeld()
{
    return g_held;
}

} // namespace tervik::settings
