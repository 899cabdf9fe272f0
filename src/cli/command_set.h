#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace tervik::cli {

// The subcommands of tervik-cli, each with what runs it once the command line is parsed. Each
// family of commands adds its own, options and help included, in its own file.
class CommandSet
{
public:
    using Runner = std::function<int(std::ostream& out, std::ostream& err)>;

    void add(CLI::App* command, Runner run) { m_commands.emplace_back(command, std::move(run)); }
    // What runs the command the line named, or null when none was.
    [[nodiscard]] const Runner* parsed() const;

private:
    std::vector<std::pair<CLI::App*, Runner>> m_commands;
};

// The help of the options every writing command shares.
inline constexpr const char* kNoHistoryHelp =
    "write even when the history cannot be written (the step then cannot be undone); without it "
    "such a write is refused";
inline constexpr const char* kForceHelp =
    "write into a file the editor would ask about (no internal title, or a size no image of the "
    "game has); without it such a file is refused";
// "enemies, items, ...": the tables as the descriptions name them, never a list typed here.
[[nodiscard]] std::string tableKeyList();

// The families, each adding its commands; the parser adds them in the order --help lists them.
void addDiffCommand(CLI::App& app, CommandSet& commands);
void addHistoryCommands(CLI::App& app, CommandSet& commands);   // history, undo, redo, recover
void addTableFileCommands(CLI::App& app, CommandSet& commands); // export, import
void addImageCommands(CLI::App& app, CommandSet& commands);     // info, fix-checksum
void addPatchCommands(CLI::App& app, CommandSet& commands);     // patch create, apply, info
void addMergeCommand(CLI::App& app, CommandSet& commands);
void addEncountersCommand(CLI::App& app, CommandSet& commands);
void addRefsCommand(CLI::App& app, CommandSet& commands);
void addMapCommand(CLI::App& app, CommandSet& commands);
void addNpcsCommand(CLI::App& app, CommandSet& commands);
void addTablesCommand(CLI::App& app, CommandSet& commands);

} // namespace tervik::cli
