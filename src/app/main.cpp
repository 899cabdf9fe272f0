#include "shell/frm_desktop.h"
#include "shell/user_prompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervik"));
    QApplication::setOrganizationName(QStringLiteral("Tervik"));
    QApplication::setApplicationVersion(QStringLiteral(TERVIK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tervik"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QApplication::translate("main", "An editor for the data tables of an EarthBound image "
                                        "(.smc): enemies, items, stores and PSI names."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("image"),
        QApplication::translate("main", "The image to open at start (\"--\" before it when its "
                                        "name starts with \"-\")."),
        QStringLiteral("[image]"));
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "tervik: %s\nRun tervik --help for the options.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "tervik: one image at most.\nRun tervik --help for the options.\n");
        return 2;
    }

    // The image's name as the file system holds it, byte for byte: the arguments Qt decodes
    // lose bytes that are not UTF-8 (a Latin-1 "café.smc").
    std::string image;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0')
            continue;
        image = argv[i];
        break;
    }

    tervik::DialogPrompts prompts;
    tervik::frmDesktop desktop(prompts);
    desktop.showAtStart();
    if (!image.empty())
        desktop.openRomFile(image);

    return QApplication::exec();
}
