#include "shell/frm_desktop.h"
#include "shell/user_prompts.h"

#include <QApplication>
#include <QScreen>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervik"));
    QApplication::setApplicationVersion(QStringLiteral("0.3"));

    tervik::DialogPrompts prompts;
    tervik::frmDesktop desktop(prompts);
    // The whole screen also where no window manager maximises windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        desktop.setGeometry(screen->availableGeometry());
    desktop.showMaximized();

    // The one optional argument: an image to open at start, with the checks of "Open ROM".
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        desktop.openRom(arguments.at(1));

    return QApplication::exec();
}
