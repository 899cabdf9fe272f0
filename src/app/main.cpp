#include "desktop/frm_desktop.h"
#include "prompts/user_prompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tervik"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tervik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TERVIK_VERSION));
}

// The options, read before any window exists, so that --help, --version and a wrong option
// answer without a display. Returns the exit status when the program is to end, else -1.
int readOptions(int argc, char** argv)
{
    QCoreApplication options(argc, argv);
    nameTheProgram();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "An editor for the data tables of an EarthBound "
                                            "image (.smc): enemies, items, stores and PSI names."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("image"),
        QCoreApplication::translate("main", "The image to open at start (\"--\" before it when "
                                            "its name starts with \"-\")."),
        QStringLiteral("[image]"));
    if (!parser.parse(QCoreApplication::arguments())) {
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
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = readOptions(argc, argv); status >= 0)
        return status;
    QApplication app(argc, argv);
    nameTheProgram();
    QGuiApplication::setDesktopFileName(QStringLiteral("tervik"));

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
