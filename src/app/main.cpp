#include "desktop/frm_desktop.h"
#include "prompts/user_prompts.h"
#include "session/settings_store.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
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
    // For timing the start: prints the moment of the first paint and quits.
    QCommandLineOption measure(
        QStringLiteral("measure-start"),
        QCoreApplication::translate("main", "Print the time of the first paint (nanoseconds of "
                                            "the real-time clock) and quit, for timing the "
                                            "start."));
    parser.addOption(measure);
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

long long realTimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The program's start: the window first, then the image given. The settings held back while it
// starts are written once the image is open, after the first paint, so that the screen never
// waits for the disk; the image opens right after the first paint (a refusal is told over the
// window on the screen). Should no window ever paint, both follow after a second all the same.
class Start : public QObject
{
public:
    Start(bool measure, std::function<void()> openImage)
        : m_measure(measure), m_openImage(std::move(openImage))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { painted(); });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { painted(); });
        return false;
    }

private:
    void painted()
    {
        // Opening may ask a question, whose own event loop paints again.
        if (m_stage == Stage::Done || m_stage == Stage::Opening)
            return;
        if (m_stage == Stage::ImageOpened) {
            // --measure-start: the first paint with the image shown.
            std::printf("image-shown %lld\n", realTimeNs());
            std::fflush(stdout);
            finish();
            return;
        }
        if (m_measure) {
            std::printf("first-paint %lld\n", realTimeNs());
            std::fflush(stdout);
        }
        const bool opening = static_cast<bool>(m_openImage);
        m_stage = Stage::Opening;
        if (opening)
            m_openImage();
        tervik::settings::releaseWrites();
        if (m_measure && opening) {
            m_stage = Stage::ImageOpened;
            return;
        }
        finish();
    }

    void finish()
    {
        m_stage = Stage::Done;
        qApp->removeEventFilter(this);
        if (m_measure)
            QCoreApplication::exit(0);
    }

    enum class Stage
    {
        Starting,
        Opening,
        ImageOpened,
        Done,
    };
    bool m_measure;
    std::function<void()> m_openImage;
    Stage m_stage = Stage::Starting;
};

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
    bool measure = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0') {
            measure = measure || std::strcmp(argv[i], "--measure-start") == 0;
            continue;
        }
        image = argv[i];
        break;
    }

    // Nothing is written to the settings before the first paint.
    tervik::settings::holdWrites();
    tervik::DialogPrompts prompts;
    tervik::frmDesktop desktop(prompts);
    std::function<void()> openImage;
    if (!image.empty())
        openImage = [&desktop, &image] { desktop.openRomFile(image); };
    const Start start(measure, openImage);
    desktop.showAtStart();

    return QApplication::exec();
}
