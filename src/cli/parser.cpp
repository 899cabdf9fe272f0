// The command line of tervik-cli: each family of commands adds its own (command_set.h); this
// runs the one the line names.
#include "cli/command_set.h"
#include "cli/commands.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <sstream>
#include <string_view>

namespace tervik::cli {

// Returns the runner of the first command CLI11 marked as parsed, or null when none was. The
// pointer leads into m_commands, so it holds only while the set lives and is not added to.
const CommandSet::Runner* CommandSet::parsed() const
{
    for (const auto& [command, run] : m_commands) {
        if (command->parsed())
            return &run;
    }
    return nullptr;
}

// Registers every family, parses the line, then calls the one runner chosen. Output goes only to
// the two streams passed in.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app("Works on the data tables of an EarthBound image (.smc) without a display.",
                 "tervik-cli");
    app.footer("Exit status: 0 done (diff: no difference), 1 diff: the images differ, 2 bad "
               "arguments or a file the editor would refuse (the message goes to standard "
               "error).");
    app.set_version_flag("--version", std::string(TERVIK_VERSION));
    app.require_subcommand(1, 1);
    CommandSet commands;
    // In the order --help lists them.
    addDiffCommand(app, commands);
    addHistoryCommands(app, commands);
    addTableFileCommands(app, commands);
    addImageCommands(app, commands);
    addPatchCommands(app, commands);
    addMergeCommand(app, commands);
    addEncountersCommand(app, commands);
    addRefsCommand(app, commands);
    addMapCommand(app, commands);
    addNpcsCommand(app, commands);
    addTablesCommand(app, commands);

    const auto known = [&app](const std::string& name) {
        // An empty filter lists all registered subcommands; without an argument only the parsed
        // ones would come back.
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == name)
                return true;
        return false;
    };
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        out << TERVIK_VERSION << "\n";
        return kExitSame;
    }
    // Caught before parsing so that a mistyped command gets the list of valid names. Words
    // starting with a dash are left to CLI11, so --help still works. An empty first argument
    // counts as unknown.
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1])) {
        std::string names;
        for (const CLI::App* command : app.get_subcommands({}))
            names += (names.empty() ? "" : ", ") + command->get_name();
        err << "tervik-cli: unknown command \"" << argv[1] << "\"; the commands: " << names
            << ". Run with --help for more information.\n";
        return kExitRefused;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream help;
        std::ostringstream problem;
        // exit() sorts its text into the two streams: help goes to the first with code 0, errors
        // to the second. Every nonzero CLI11 code becomes kExitRefused.
        const int code = app.exit(error, help, problem);
        out << help.str();
        err << problem.str();
        return code == 0 ? kExitSame : kExitRefused;
    }
    if (const CommandSet::Runner* command = commands.parsed())
        return (*command)(out, err);
    return kExitRefused;
}

} // namespace tervik::cli
