// tervik-cli's argument handling: any arguments, one a line, "@" standing for a scratch copy of
// the sample image. Every command ends with 0, 1 or 2. Arguments with a "/" are skipped, so that
// every file a command writes lands in the scratch folder, which is emptied after each run.
#include "cli/commands.h"
#include "core/history/image_history.h"
#include "fuzz_support.h"

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

using namespace tervik;

void run(std::span<const std::uint8_t> input)
{
    history::setFlushing(false);
    static const bool moved = ::chdir(fuzz::scratch().c_str()) == 0;
    TERVIK_FUZZ_CHECK(moved);
    std::vector<std::string> args = {"tervik-cli"};
    std::string current;
    for (const std::uint8_t c : input) {
        if (c == '/' || c == 0)
            return;
        if (c == '\n') {
            args.push_back(current == "@" ? "cli.smc" : current);
            current.clear();
            if (args.size() > 16)
                return;
            continue;
        }
        current += static_cast<char>(c);
        if (current.size() > 200)
            return;
    }
    if (!current.empty())
        args.push_back(current == "@" ? "cli.smc" : current);
    (void)fuzz::writeScratch("cli.smc", fuzz::sampleImage());
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    TERVIK_FUZZ_CHECK(status == 0 || status == 1 || status == 2, std::to_string(status));
    // What the command wrote goes, so that the next run starts from the same folder.
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratch())) {
        std::error_code ec;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace

TERVIK_FUZZ_TARGET(run)
