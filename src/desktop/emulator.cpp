#include "desktop/emulator.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tervik {

namespace {

// Runs argv detached (its own session, not our child once started); the reason when exec fails.
bool spawnDetached(const std::vector<std::string>& argv, int& error)
{
    std::vector<char*> pointers;
    for (const std::string& a : argv)
        pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls here: the parent has threads.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        ::execvp(pointers[0], pointers.data());
        const int failed = errno;
        (void)!::write(report[1], &failed, sizeof failed);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without a word when exec succeeds.
    int failed = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        error = failed;
        return false;
    }
    return true;
}

} // namespace

bool startEmulator(const QString& command, const std::string& imagePath, QString& program,
                   QString& error)
{
    const QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) {
        error = QStringLiteral("no program");
        return false;
    }
    program = words.first();
    // Absolute, so that a name starting with "-" is never read as an option, and never decoded:
    // the bytes the file system holds.
    const std::string image = std::filesystem::absolute(imagePath).string();
    std::vector<std::string> argv;
    bool placed = false;
    for (const QString& word : words) {
        std::string argument = QFile::encodeName(word).toStdString();
        if (argv.empty()) {
            argv.push_back(std::move(argument));
            continue;
        }
        // The path replaces %f inside one argument: never split, never read by a shell.
        for (auto at = argument.find("%f"); at != std::string::npos;
             at = argument.find("%f", at + image.size())) {
            argument.replace(at, 2, image);
            placed = true;
        }
        argv.push_back(std::move(argument));
    }
    if (!placed)
        argv.push_back(image);
    int reason = 0;
    if (!spawnDetached(argv, reason)) {
        error = QString::fromLocal8Bit(std::strerror(reason));
        return false;
    }
    return true;
}

} // namespace tervik
