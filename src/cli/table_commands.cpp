// tervik-cli export, import and tables: whole tables out to CSV or JSON and back in.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"

#include "core/files/input_file.h"
#include "core/files/output_file.h"
#include "core/transfer/table_files.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>

namespace tervik::cli {

// Settles everything the arguments can decide (format, table, output path) before it loads the
// image, then builds the whole text in memory and only then prints or writes it. Each refusal goes
// to err and returns kExitRefused. Notices about parts left out go to err as well, so that a table
// sent to standard output is never mixed with messages.
int exportTables(const std::string& imagePath, const std::string& table, const std::string& format,
                 const std::string& output, bool force, std::ostream& out, std::ostream& err)
{
    // Each branch below either sets this or returns, which is why the code after the chain
    // dereferences it without a check.
    std::optional<transfer::Format> chosen;
    if (format == "csv")
        chosen = transfer::Format::Csv;
    else if (format == "json")
        chosen = transfer::Format::Json;
    else if (!format.empty()) {
        // The command line already limits --format through IsMember; this answers a caller that
        // hands a word straight to the function.
        err << "tervik-cli: --format takes csv or json, not \"" << format << "\".\n";
        return kExitRefused;
    } else {
        chosen = transfer::formatOfPath(output).value_or(transfer::Format::Json);
    }
    // Both lists start as "everything", which is what a JSON export without --table uses. Naming a
    // table leaves exactly one list filled: a set key empties which, a table key empties sets. The
    // choice of exporter further down relies on that.
    std::vector<const tables::TableDescription*> which = tables::allTables();
    std::vector<std::string> sets = transfer::encounterSets();
    if (encounters::isSetKey(table)) {
        which.clear();
        sets = {table};
    } else if (!table.empty()) {
        sets.clear();
        const tables::TableDescription* t = tables::findTable(table);
        if (!t) {
            // The refusal lists every key that --table accepts, the encounter sets after the
            // ordinary tables.
            std::string keys;
            for (const tables::TableDescription* each : tables::allTables())
                keys += (keys.empty() ? "" : ", ") + each->key;
            for (const std::string& set : transfer::encounterSets())
                keys += ", " + set;
            err << "tervik-cli: there is no table \"" << table << "\" (the tables: " << keys
                << ").\n";
            return kExitRefused;
        }
        which = {t};
    } else if (*chosen == transfer::Format::Csv) {
        // From here on a CSV export has exactly one table or one encounter set chosen.
        err << "tervik-cli: a CSV file holds one table: name it with --table.\n";
        return kExitRefused;
    }
    // Never over the image or another locked image, and over an existing file only when told:
    // refused before anything is read.
    const files::OutputRules rules{force, {imagePath}};
    if (!output.empty()) {
        if (const std::string why = files::refusalToWrite(output, rules); !why.empty()) {
            err << "tervik-cli: could not write " << output << ": " << why
                << "; nothing was written.\n";
            return kExitRefused;
        }
    }
    // loadImage is handed err, so a failure returns here without a second message.
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    // The encounter data too.
    if (!encounters::holdsEncounters(image->game())) {
        // A set asked for by name cannot be left out quietly, since nothing would remain to
        // export; without a name the export goes on with the tables.
        if (encounters::isSetKey(table)) {
            err << "tervik-cli: " << imagePath << " ends before the encounter data.\n";
            return kExitRefused;
        }
        // sets is already empty when one ordinary table was named, and then the encounter data was
        // not asked for and needs no notice.
        if (!sets.empty())
            err << "tervik-cli: left out: the encounter data, which " << imagePath
                << " ends before.\n";
        sets.clear();
    }
    // A table the file does not reach is refused when named, and left out of "every table".
    if (!table.empty() && !which.empty() && !image->holds(*which.front())) {
        err << "tervik-cli: " << image->pastTheEnd(*which.front()) << "\n";
        return kExitRefused;
    }
    // The predicate prints its notice as it drops a table, one line for each. A table named with
    // --table has passed the check above, so only the export of every table loses entries here.
    // Leaving some out is no failure: the exit status stays that of success.
    std::erase_if(which, [&](const tables::TableDescription* t) {
        if (image->holds(*t))
            return false;
        err << "tervik-cli: left out: " << image->pastTheEnd(*t) << "\n";
        return true;
    });
    // JSON takes both lists. For CSV an empty which means that a set key was named, so
    // sets.front() exists; otherwise which holds the one named table. The refusals above are what
    // make both front() calls valid.
    const std::string text = *chosen == transfer::Format::Json
                                 ? transfer::exportJson(*image, which, sets)
                             : which.empty() ? transfer::exportSetCsv(*image, sets.front())
                                             : transfer::exportCsv(*image, *which.front());
    if (output.empty()) {
        out << text;
        // kExitSame stands for plain success here, the status 0 of the command's footer.
        return kExitSame;
    }
    // A view of the text's own storage, not a copy: text must stay unchanged until the write is
    // over.
    const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(text.data()), text.size());
    // The check before loading was only an early answer, and the file system may have changed
    // since. The same rules therefore go along with the write itself.
    if (const std::string why = files::writeNewFile(output, bytes, rules); !why.empty()) {
        err << "tervik-cli: could not write " << output << ": " << why
            << "; nothing was written.\n";
        return kExitRefused;
    }
    return kExitSame;
}

// Reads the table file, opens the image, and has planImport work out all changes against a
// snapshot before a byte is written. The plan then ends in one of four ways: refused, shown as a
// dry run, nothing to change, or committed as a single step.
int importTables(const std::string& imagePath, const std::string& file,
                 const ImportOptions& options, std::ostream& out, std::ostream& err)
{
    const bool dryRun = options.dryRun;
    const std::string& format = options.format;
    const std::string& table = options.table;
    const bool noHistory = options.noHistory;
    // An explicit --format wins over the file's extension, so a CSV file with another ending can
    // still be imported.
    std::optional<transfer::Format> chosen = format == "csv"    ? transfer::Format::Csv
                                             : format == "json" ? transfer::Format::Json
                                                                : transfer::formatOfPath(file);
    // The second half catches an unknown format word that the extension would otherwise hide: with
    // "xml" and a file "a.csv", chosen is Csv from the path, yet the import is refused.
    if (!chosen || (!format.empty() && format != "csv" && format != "json")) {
        err << "tervik-cli: say which format " << file << " is in: a name ending in .csv or "
            << ".json, or --format csv|json.\n";
        return kExitRefused;
    }
    // The table file is read before the image is opened, so an unreadable file ends the import
    // without touching the image.
    const files::Input contents = files::readInputFile(file);
    if (!contents.ok) {
        err << "tervik-cli: " << contents.error << "\n";
        return kExitRefused;
    }
    // Only the first flag differs between a dry run and a real import. Both then go through the
    // same plan and the same refusals, so a dry run reports what the import would refuse.
    auto image = openImage(imagePath, Use{!dryRun, noHistory, false, options.force}, err);
    if (!image)
        return kExitRefused;
    // The plan is made from this snapshot, not from the open image, and image->rom is not used
    // again until the commit.
    const auto snapshot = compare::ImageSnapshot::read(*image->rom);
    if (!snapshot.snapshot) {
        err << snapshot.error << "\n";
        return kExitRefused;
    }
    const transfer::ImportPlan plan =
        transfer::planImport(*snapshot.snapshot,
                             std::string_view(reinterpret_cast<const char*>(contents.bytes.data()),
                                              contents.bytes.size()),
                             *chosen, table, options.ignoreUnknown);
    // Reported only for a plan that can go ahead; a refused plan prints its refusals instead. The
    // line goes to err, which keeps the list of changes on out free of it.
    if (plan.ok() && !plan.unknownColumns.empty()) {
        std::string names;
        for (const std::string& column : plan.unknownColumns)
            names += (names.empty() ? "" : ", ") + column;
        err << "tervik-cli: ignored the columns that are no fields of " << plan.step.table << ": "
            << names << ".\n";
    }
    if (!plan.ok()) {
        for (const std::string& refusal : plan.refusals)
            err << refusal << "\n";
        // refusalCount counts more than the list may hold: with 20 refusals kept out of 25
        // counted, the last line reads "... and 5 more."
        if (plan.refusalCount > plan.refusals.size())
            err << "... and " << plan.refusalCount - plan.refusals.size() << " more.\n";
        err << "tervik-cli: nothing was written.\n";
        return kExitRefused;
    }
    // This stands after the refusals, so a dry run of a bad file also ends with kExitRefused, and
    // before beforeWrite and commit, so it can reach neither.
    if (dryRun) {
        for (const compare::Change& change : plan.changes)
            out << compare::changeLine(change) << "\n";
        for (const encounters::EncounterChange& change : plan.encounterChanges)
            out << change.line() << "\n";
        for (const std::string& note : plan.notes)
            out << "note: " << note << "\n";
        out << "Dry run: " << transfer::importSummary(plan) << " Nothing was written.\n";
        return kExitSame;
    }
    // The file may name only values the image already has. That is a success, and no empty step is
    // handed to commit.
    if (plan.step.writes.empty()) {
        out << transfer::importSummary(plan) << "\n";
        return kExitSame;
    }
    // Called directly before the commit and only on the path that really writes: dry runs,
    // refusals and imports without changes have returned by now.
    beforeWrite();
    // The whole plan goes in as one step, which is what lets a single undo take the import back,
    // as the footer promises. Splitting it into several commits would break that.
    if (const RomStatus status = image->rom->commit(plan.step); !status.ok()) {
        err << "tervik-cli: could not write " << imagePath << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    out << "Imported: " << transfer::importSummary(plan) << "\n";
    for (const std::string& note : plan.notes)
        out << "note: " << note << "\n";
    return kExitSame;
}

// Goes through tables::allTables() only, so the encounter sets are not listed. The roff form gives
// each table a tagged paragraph: .TP opens it and the .B line sets the key in bold as its tag.
int listTables(bool roff, std::ostream& out)
{
    for (const tables::TableDescription* t : tables::allTables()) {
        if (roff) {
            out << ".TP\n.B " << t->key << "\n"
                << t->title << ": " << t->count << " records, " << t->firstNumber << " to "
                << t->lastNumber() << ".\n";
        } else {
            // Tabs separate the four values because a title may hold spaces; a script can split
            // the line on them.
            out << t->key << "\t" << t->title << "\t" << t->count << "\t" << t->firstNumber << "\n";
        }
    }
    return kExitSame;
}

// Joins the keys with ", " for the help texts of --table. An empty list of tables gives an empty
// text.
std::string tableKeyList()
{
    std::string keys;
    for (const tables::TableDescription* t : tables::allTables())
        keys += (keys.empty() ? "" : ", ") + t->key;
    return keys;
}

// Declares export and import and ties each to its function. Nothing is parsed yet: CLI11 fills the
// bound variables later, and the lambdas read them when the command runs.
void addTableFileCommands(CLI::App& app, CommandSet& commands)
{
    struct Export
    {
        std::string image;
        std::string table;
        std::string format;
        std::string output;
        bool force = false;
    };
    // CLI11 keeps references to these fields and writes them during parsing, after this function
    // has returned. They therefore live on the heap, and the lambda's copy of the pointer keeps
    // them alive; a local struct would leave the options dangling.
    const auto e = std::make_shared<Export>();
    CLI::App* exportCommand =
        app.add_subcommand("export", "whole tables as CSV (for spreadsheets) or JSON (scripts)");
    exportCommand->add_option("IMAGE", e->image, "the image")->required();
    // Built once and used in the --table help of both commands.
    const std::string tableKeys = tableKeyList();
    exportCommand->add_option("--table", e->table, "the table's key: " + tableKeys);
    exportCommand->add_option("--format", e->format, "csv or json")
        ->check(CLI::IsMember({"csv", "json"}));
    exportCommand->add_option("--output", e->output,
                              "the file to write (standard output when not given); never an "
                              "existing file unless --force");
    exportCommand->add_flag("--force", e->force,
                            "write over an existing --output file (never over IMAGE itself or "
                            "an image an editor holds)");
    exportCommand->footer(
        "CSV (RFC 4180, UTF-8): a header row, the column number first, then the table's field "
        "keys; one row per record, numbered as the game numbers them. Each cell is the value as "
        "the editor shows it, a list field as \"N: label\". CSV needs --table. JSON: "
        "{\"format\": \"tervik-tables\", \"version\": 1, \"tables\": {...}}, every table "
        "without --table; numbers and list fields as numbers. The format comes from "
        "--format, else from --output's extension, else JSON. Exit status: 0 exported, 2 "
        "refused (nothing is written).");
    commands.add(exportCommand, [e](std::ostream& out, std::ostream& err) {
        return exportTables(e->image, e->table, e->format, e->output, e->force, out, err);
    });

    struct Import
    {
        std::string image;
        std::string file;
        ImportOptions options;
    };
    // On the heap for the same reason as the export options: parsing fills it after this function
    // has ended.
    const auto i = std::make_shared<Import>();
    CLI::App* importCommand =
        app.add_subcommand("import", "writes a CSV or JSON table file into an image");
    importCommand->add_option("IMAGE", i->image, "the image")->required();
    importCommand->add_option("FILE", i->file, "the table file")->required();
    importCommand->add_flag("--dry-run", i->options.dryRun,
                            "print the changes (in the words of diff) and write nothing");
    importCommand->add_option("--format", i->options.format, "csv or json (else the extension)")
        ->check(CLI::IsMember({"csv", "json"}));
    importCommand->add_option("--table", i->options.table,
                              "the table of a CSV file (else its header names it): " + tableKeys);
    importCommand->add_flag("--no-history", i->options.noHistory, kNoHistoryHelp);
    importCommand->add_flag("--force", i->options.force, kForceHelp);
    importCommand->add_flag("--ignore-unknown-columns", i->options.ignoreUnknown,
                            "import the columns that are fields of the table and list the others, "
                            "instead of refusing the file");
    importCommand->footer(
        "The file may hold some records and some fields only (the number column is required); "
        "what it does not name keeps the image's value. Every cell is checked by the editors' "
        "rules first; any refused cell writes nothing and is reported with its line and field "
        "(exit status 2). Otherwise the records whose bytes change are written as one step of "
        "the history: one tervik-cli undo takes the whole import back. Exit status: 0 imported "
        "or nothing to change, 2 refused.");
    // Captures the pointer by value, so the options last as long as the stored command does.
    commands.add(importCommand, [i](std::ostream& out, std::ostream& err) {
        return importTables(i->image, i->file, i->options, out, err);
    });
}

void addTablesCommand(CLI::App& app, CommandSet& commands)
{
    // The flag is shared rather than copied: it is still false when the lambda is made and is set
    // only by parsing. Capturing the bool itself would freeze it at false.
    const auto roff = std::make_shared<bool>(false);
    CLI::App* tablesCommand =
        app.add_subcommand("tables", "the tables: key, title, number of records, first number");
    tablesCommand->add_flag("--roff", *roff, "as the lines of a man page");
    tablesCommand->footer("Exit status: 0.");
    // The error stream is left unnamed because listing the tables has nothing to refuse, hence the
    // single exit status in the footer.
    commands.add(tablesCommand,
                 [roff](std::ostream& out, std::ostream&) { return listTables(*roff, out); });
}

} // namespace tervik::cli
