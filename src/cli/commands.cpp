/*
 * Turns a command line into one action on an image. run() binds options to local variables, lets
 * CLI11 parse them, then hands them to the function of the one command that was named. The export,
 * import, diff and tables actions are here; the rest are only called. Each action takes its output
 * and error streams from the caller and returns an exit status, so it keeps no state between
 * calls. Export and import settle the cheap refusals first, then load the image, then work out the
 * complete result before any file is touched.
 */
#include "cli/commands.h"
#include "cli/image_access.h"

#include "core/compare/image_diff.h"
#include "core/encounters/map_picture.h"
#include "core/files/input_file.h"
#include "core/files/output_file.h"
#include "core/links/link_index.h"
#include "core/transfer/table_files.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

namespace tervik::cli {

// Narrows the request in steps: the format, then which tables and encounter sets, then whether the
// output may be written, then what the image really holds. The text is built whole in memory
// before it goes anywhere, so a refusal on the way leaves no partial output. An empty table means
// every table, an empty output means the stream out.
int exportTables(const std::string& imagePath, const std::string& table, const std::string& format,
                 const std::string& output, bool force, std::ostream& out, std::ostream& err)
{
    // Past this chain chosen has a value, because the one branch that leaves it empty returns. The
    // later *chosen relies on that.
    std::optional<transfer::Format> chosen;
    if (format == "csv")
        chosen = transfer::Format::Csv;
    else if (format == "json")
        chosen = transfer::Format::Json;
    else if (!format.empty()) {
        // The parser limits --format to the same two words; this test covers a call that does not
        // come through run().
        err << "tervik-cli: --format takes csv or json, not \"" << format << "\".\n";
        return kExitRefused;
    } else {
        // With no format given the path decides: an output of hp.csv gives CSV, and a path whose
        // ending names no format falls back to JSON.
        chosen = transfer::formatOfPath(output).value_or(transfer::Format::Json);
    }
    // Both lists start full and the branches below only cut them down, so an empty table name in
    // JSON keeps everything.
    std::vector<const tables::TableDescription*> which = tables::allTables();
    std::vector<std::string> sets = transfer::encounterSets();
    // A set key has to be caught before findTable is asked, since a null from there ends in a
    // refusal. Emptying which is also the later sign that a set, not a table, was named.
    if (encounters::isSetKey(table)) {
        which.clear();
        sets = {table};
    } else if (!table.empty()) {
        // A named table exports without encounter data, and the empty list also silences the
        // notice about left out encounters further down.
        sets.clear();
        const tables::TableDescription* t = tables::findTable(table);
        if (!t) {
            // The message lists what would have been accepted: the described tables first, then
            // the encounter sets. The sets are asked for again because the local list has just
            // been cleared.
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
        // Reached only with an empty table name. The CSV branch further down takes the front of a
        // list, so it depends on exactly one table or set having been named.
        err << "tervik-cli: a CSV file holds one table: name it with --table.\n";
        return kExitRefused;
    }
    // Never over the image or another locked image, and over an existing file only when told:
    // refused before anything is read.
    const files::OutputRules rules{force, {imagePath}};
    // An empty answer means the path may be written. Asking now spares loading the image for an
    // output that would be turned down anyway; writeNewFile gets the same rules again, as the file
    // system can change in between.
    if (!output.empty()) {
        if (const std::string why = files::refusalToWrite(output, rules); !why.empty()) {
            err << "tervik-cli: could not write " << output << ": " << why
                << "; nothing was written.\n";
            return kExitRefused;
        }
    }
    // loadImage reports its own failure on err, so a null here needs no further message.
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    // The encounter data too.
    if (!encounters::holdsEncounters(image->game())) {
        // Asked for by name, the set is all the user wanted, so its absence is a refusal. As part
        // of a whole export it is only left out, with a notice.
        if (encounters::isSetKey(table)) {
            err << "tervik-cli: " << imagePath << " ends before the encounter data.\n";
            return kExitRefused;
        }
        if (!sets.empty())
            err << "tervik-cli: left out: the encounter data, which " << imagePath
                << " ends before.\n";
        // Must be emptied even when nothing was said, so that the exporters below are not asked
        // for data past the end of the file.
        sets.clear();
    }
    // A table the file does not reach is refused when named, and left out of "every table".
    if (!table.empty() && !which.empty() && !image->holds(*which.front())) {
        // At this point which holds just the named table, so front() is the one asked for.
        err << "tervik-cli: " << image->pastTheEnd(*which.front()) << "\n";
        return kExitRefused;
    }
    // The predicate also reports: each table it drops gets its own line on err. A named table has
    // already passed the same test, so this removes something only when all tables were asked for.
    // The export still ends with status 0 then.
    std::erase_if(which, [&](const tables::TableDescription* t) {
        if (image->holds(*t))
            return false;
        err << "tervik-cli: left out: " << image->pastTheEnd(*t) << "\n";
        return true;
    });
    // JSON takes both lists, either of which may be empty. For CSV an empty which can only mean a
    // named set, because a missing table name and a table past the end were both refused above.
    // That is what makes sets.front() and which.front() valid here.
    const std::string text = *chosen == transfer::Format::Json
                                 ? transfer::exportJson(*image, which, sets)
                             : which.empty() ? transfer::exportSetCsv(*image, sets.front())
                                             : transfer::exportCsv(*image, *which.front());
    // Only the exported text goes to out. The notices went to err, so a redirected or piped export
    // stays a well-formed document.
    if (output.empty()) {
        out << text;
        return kExitSame;
    }
    // A view of text, not a copy: text has to stay alive and unchanged until writeNewFile returns.
    const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(text.data()), text.size());
    if (const std::string why = files::writeNewFile(output, bytes, rules); !why.empty()) {
        err << "tervik-cli: could not write " << output << ": " << why
            << "; nothing was written.\n";
        return kExitRefused;
    }
    return kExitSame;
}

// Plans the whole import against a snapshot of the image, then commits it as a single step. Until
// commit is called nothing has changed, so each earlier return leaves the image as it was. A dry
// run follows the same path through planning and stops just before the write, which is why it
// meets the same refused cells as a real import.
int importTables(const std::string& imagePath, const std::string& file,
                 const ImportOptions& options, std::ostream& out, std::ostream& err)
{
    const bool dryRun = options.dryRun;
    const std::string& format = options.format;
    const std::string& table = options.table;
    const bool noHistory = options.noHistory;
    // An unrecognised format also falls through to the path here, so the next test has to look at
    // the word itself too.
    std::optional<transfer::Format> chosen = format == "csv"    ? transfer::Format::Csv
                                             : format == "json" ? transfer::Format::Json
                                                                : transfer::formatOfPath(file);
    // The second half catches a format that is given but unknown: "xml" with a file named a.csv
    // leaves chosen set to CSV by the extension, yet must not be imported as if nothing had been
    // said. Unlike export there is no default, so a path that names no format is refused.
    if (!chosen || (!format.empty() && format != "csv" && format != "json")) {
        err << "tervik-cli: say which format " << file << " is in: a name ending in .csv or "
            << ".json, or --format csv|json.\n";
        return kExitRefused;
    }
    // The table file is read before the image is opened, so an unreadable file ends the command
    // without the image being involved.
    const files::Input contents = files::readInputFile(file);
    if (!contents.ok) {
        err << "tervik-cli: " << contents.error << "\n";
        return kExitRefused;
    }
    // The values of Use are given by position and are all flags, so a swapped pair would still
    // compile. The first is false for a dry run, which must not ask for write access it will not
    // use.
    auto image = openImage(imagePath, Use{!dryRun, noHistory, false, options.force}, err);
    if (!image)
        return kExitRefused;
    // The plan is worked out from this snapshot while the step is committed to the same open rom,
    // so image has to stay open from here to the commit.
    const auto snapshot = compare::ImageSnapshot::read(*image->rom);
    if (!snapshot.snapshot) {
        err << snapshot.error << "\n";
        return kExitRefused;
    }
    // The text is passed as a view into contents.bytes, so contents must outlive this call. The
    // table may be empty, in which case the planner has to find it from the file.
    const transfer::ImportPlan plan =
        transfer::planImport(*snapshot.snapshot,
                             std::string_view(reinterpret_cast<const char*>(contents.bytes.data()),
                                              contents.bytes.size()),
                             *chosen, table, options.ignoreUnknown);
    // Told only when the plan stands. When it is refused the refusals are the news, and a line
    // about ignored columns would suggest that the rest had been taken.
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
        // The plan counts every refusal but may keep fewer messages. With a count of 120 and 100
        // kept, this prints "... and 20 more."
        if (plan.refusalCount > plan.refusals.size())
            err << "... and " << plan.refusalCount - plan.refusals.size() << " more.\n";
        err << "tervik-cli: nothing was written.\n";
        return kExitRefused;
    }
    // Stops ahead of the empty-step test, so a dry run ends with its own summary line even when
    // there is nothing to change.
    if (dryRun) {
        for (const compare::Change& change : plan.changes)
            out << compare::changeLine(change) << "\n";
        for (const encounters::EncounterChange& change : plan.encounterChanges)
            out << change.line() << "\n";
        out << "Dry run: " << transfer::importSummary(plan) << " Nothing was written.\n";
        return kExitSame;
    }
    // A file that matches the image yields no writes. Leaving here keeps an empty step out of the
    // history, where it would use up an undo for nothing.
    if (plan.step.writes.empty()) {
        out << transfer::importSummary(plan) << "\n";
        return kExitSame;
    }
    // Belongs directly before the commit, after the last return that writes nothing, so it runs
    // only when bytes are about to change.
    beforeWrite();
    // The whole plan goes in as one step, which is what lets a single undo take the import back.
    // Committing table by table would break that.
    if (const RomStatus status = image->rom->commit(plan.step); !status.ok()) {
        err << "tervik-cli: could not write " << imagePath << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    out << "Imported: " << transfer::importSummary(plan) << "\n";
    return kExitSame;
}

// Compares once, then prints the same Comparison in one of three forms: JSON, lines with use
// counts, or plain lines. The order of the paths matters: the first is the "before" side, and the
// use counts are taken from the second. With both json and impact set, JSON wins and carries the
// counts as used_by.
int diff(const std::string& referencePath, const std::string& imagePath, bool json,
         std::ostream& out, std::ostream& err, bool impact)
{
    const auto reference = loadImage(referencePath, err);
    if (!reference)
        return kExitRefused;
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    const compare::Comparison comparison = compare::compareImages(*reference, *image);
    // --impact: how many places of the image use each changed record.
    links::LinkIndex index;
    // Built only on request, since it has to go through the image's references. Without impact the
    // index stays empty.
    if (impact)
        index.build(links::LinkIndex::readerOf(image->game()));
    // Returns no value for a table that nothing can point at, which differs from a count of zero
    // for a record that could be used but is not. Call it only under impact: on the unbuilt index
    // a count would say nothing about the image.
    const auto usedBy = [&index](const std::string& table, int number) {
        return links::LinkIndex::isTarget(table) ? std::optional(index.countOf(table, number))
                                                 : std::nullopt;
    };
    // Only 1 takes the singular, so an unused record reads "used in 0 places".
    const auto impactLine = [](std::size_t count) {
        return "  used in " + std::to_string(count) + (count == 1 ? " place" : " places");
    };

    if (json) {
        // The ordered variant keeps keys as they are inserted. The plain json type would sort them
        // by name.
        nlohmann::ordered_json document;
        document["changes"] = nlohmann::ordered_json::array();
        for (const compare::Change& change : comparison.changes) {
            // Numbers as JSON numbers (a list field's value, not its label); names and text
            // addresses as strings.
            nlohmann::ordered_json row = {{"table", change.table->key},
                                          {"number", change.number},
                                          {"name", change.name},
                                          {"field", change.field->key}};
            if (change.isNumber()) {
                row["reference"] = change.referenceValue;
                row["image"] = change.imageValue;
                // The number alone does not say what a list entry is, so these fields carry their
                // label as well. Plain numbers get no text keys, and a reader of the JSON has to
                // treat them as optional.
                if (change.field->kind == tables::FieldKind::List) {
                    row["reference_text"] = change.reference; // "N: label"
                    row["image_text"] = change.image;
                }
            } else {
                row["reference"] = change.reference;
                row["image"] = change.image;
            }
            if (impact) {
                // The key is left out, not set to zero, when the table cannot be a target.
                if (const auto count = usedBy(change.table->key, change.number))
                    row["used_by"] = *count;
            }
            document["changes"].push_back(std::move(row));
        }
        for (const encounters::EncounterChange& c : comparison.encounterChanges) {
            // Encounter changes use the same keys as table changes so that one reader handles
            // both, but reference and image are strings here, even where they show a number.
            nlohmann::ordered_json row = {{"table", c.set},        {"number", c.number},
                                          {"name", c.name},        {"field", c.what},
                                          {"reference", c.before}, {"image", c.after}};
            if (impact) {
                if (const auto count = usedBy(c.set, c.number))
                    row["used_by"] = *count;
            }
            document["changes"].push_back(std::move(row));
        }
        if (comparison.checksum) {
            // The two values are cut out of the printed line instead of being formatted again. A
            // line ending in "1A2B -> 3C4D" gives "1A2B" from the four characters before the arrow
            // and "3C4D" from all that follows it. This ties the JSON to the wording of
            // checksumLine: the arrow must stay, with a four-character value right before it and
            // nothing after the second value.
            const std::string words = compare::checksumLine(comparison);
            const auto arrow = words.find(" -> ");
            document["checksum"] = {{"reference", words.substr(arrow - 4, 4)},
                                    {"image", words.substr(arrow + 4)}};
        }
        // Present even when it is 0, whereas the line output below mentions other bytes only when
        // there are some.
        document["other_bytes"] = comparison.otherBytes;
        // Bytes that are not UTF-8 cannot come from the codecs; replace rather than throw.
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (impact) {
        // After each changed record's lines, the places that use it.
        for (std::size_t k = 0; k < comparison.changes.size(); ++k) {
            const compare::Change& c = comparison.changes[k];
            out << compare::changeLine(c) << "\n";
            // Relies on the changes of one record standing next to each other. For enemies 1 hp,
            // enemies 1 speed, enemies 2 hp, the count follows the second and the third line. The
            // end-of-list test must come first, as it keeps k + 1 from being read past the end.
            // Tables are compared by pointer, one description standing for one table.
            const bool last = k + 1 == comparison.changes.size() ||
                              comparison.changes[k + 1].table != c.table ||
                              comparison.changes[k + 1].number != c.number;
            if (last) {
                if (const auto count = usedBy(c.table->key, c.number))
                    out << impactLine(*count) << "\n";
            }
        }
        for (std::size_t k = 0; k < comparison.encounterChanges.size(); ++k) {
            const encounters::EncounterChange& c = comparison.encounterChanges[k];
            out << c.line() << "\n";
            // The same grouping as above, except that an encounter change names its set by key, so
            // strings are compared here.
            const bool last = k + 1 == comparison.encounterChanges.size() ||
                              comparison.encounterChanges[k + 1].set != c.set ||
                              comparison.encounterChanges[k + 1].number != c.number;
            if (last) {
                if (const auto count = usedBy(c.set, c.number))
                    out << impactLine(*count) << "\n";
            }
        }
        if (comparison.checksum)
            out << compare::checksumLine(comparison) << "\n";
        if (comparison.otherBytes > 0)
            out << compare::otherBytesLine(comparison.otherBytes) << "\n";
    } else {
        // The whole listing comes ready made. The impact branch walks the parts itself because it
        // has to put a line between records.
        for (const std::string& line : compare::comparisonLines(comparison))
            out << line << "\n";
    }
    // The status depends on the comparison alone, not on the form it was printed in, so scripts
    // can test it with or without --json.
    return comparison.same() ? kExitSame : kExitDiffers;
}

// Prints the table descriptions without needing an image, which is why it takes no path and cannot
// be refused.
int listTables(bool roff, std::ostream& out)
{
    for (const tables::TableDescription* t : tables::allTables()) {
        if (roff) {
            // In a man page .TP makes the next line the tag and the text after it the indented
            // body, so the line breaks here carry meaning.
            out << ".TP\n.B " << t->key << "\n"
                << t->title << ": " << t->count << " records, " << t->firstNumber << " to "
                << t->lastNumber() << ".\n";
        } else {
            // Tab separated in the order the command's help promises: key, title, number of
            // records, first number. Scripts that split on tabs depend on that order.
            out << t->key << "\t" << t->title << "\t" << t->count << "\t" << t->firstNumber << "\n";
        }
    }
    return kExitSame;
}

// Works in three stages: declare the commands, parse, dispatch. CLI11 keeps references to the
// variables passed to add_option and add_flag and fills them during parse, so they must be
// declared before parse and live until the chosen command has run. A variable whose option was not
// given keeps its initial value, and several commands read that value as "not given".
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    // The name is fixed here, so the help shows it whatever path the program was started by.
    CLI::App app("Works on the data tables of an EarthBound image (.smc) without a display.",
                 "tervik-cli");
    app.footer("Exit status: 0 done (diff: no difference), 1 diff: the images differ, 2 bad "
               "arguments or a file the editor would refuse (the message goes to standard "
               "error).");
    app.set_version_flag("--version", std::string(TERVIK_VERSION));
    // Exactly one command per line. The dispatch at the end depends on it, as do the variables
    // that two subcommands of patch share.
    app.require_subcommand(1, 1);

    std::string reference;
    std::string image;
    bool json = false;
    CLI::App* diffCommand =
        app.add_subcommand("diff", "what changed from one image to another, field by field");
    diffCommand->add_option("REFERENCE", reference, "the image to compare against")->required();
    diffCommand->add_option("IMAGE", image, "the image whose changes are listed")->required();
    bool impact = false;
    diffCommand->add_flag("--impact", impact,
                          "after each changed record, how many places of IMAGE use it");
    diffCommand->add_flag("--json", json,
                          "print one JSON document instead: {\"changes\": [{\"table\", "
                          "\"number\", \"name\", \"field\", \"reference\", \"image\"}, ...], "
                          "\"other_bytes\": N}");
    std::string historyImage;
    bool historyJson = false;
    CLI::App* historyCommand =
        app.add_subcommand("history", "the steps of an image's history, newest first");
    historyCommand->add_option("IMAGE", historyImage, "the image")->required();
    historyCommand->add_flag("--json", historyJson, "print one JSON document: {\"steps\": [...]}");
    historyCommand->footer("Each line: the time (UTC), what wrote it (Apply, Undo, Redo, Revert, "
                           "Import), the table and records, and what changed, field by field; "
                           "a step whose bytes are no longer in the image says so. The history "
                           "is the file IMAGE.tervik-history beside the image. It is only read: "
                           "a damaged line is not moved aside (the next command that writes "
                           "does that). Exit status: 0 listed, 2 refused.");
    // Undo, redo, recover, import and patch apply show this same text, so the promise about
    // --no-history is worded in one place.
    const char* noHistoryHelp = "write even when the history cannot be written (the step then "
                                "cannot be undone); without it such a write is refused";
    const char* forceHelp = "write into a file the editor would ask about (no internal title, or "
                            "a size no image of the game has); without it such a file is "
                            "refused";
    std::string undoImage;
    // Each writing command has its own WriteOptions, filled by the parser member by member and
    // handed over whole.
    WriteOptions undoWrite;
    CLI::App* undoCommand = app.add_subcommand("undo", "takes back the latest step");
    undoCommand->add_option("IMAGE", undoImage, "the image")->required();
    undoCommand->add_flag("--no-history", undoWrite.noHistory, noHistoryHelp);
    undoCommand->add_flag("--force", undoWrite.force, forceHelp);
    undoCommand->footer("Exit status: 0 done, 1 nothing to undo, 2 refused (the image no longer "
                        "holds what the step wrote, or the file was refused).");
    std::string redoImage;
    WriteOptions redoWrite;
    CLI::App* redoCommand = app.add_subcommand("redo", "does the latest undone step again");
    redoCommand->add_option("IMAGE", redoImage, "the image")->required();
    redoCommand->add_flag("--no-history", redoWrite.noHistory, noHistoryHelp);
    redoCommand->add_flag("--force", redoWrite.force, forceHelp);
    redoCommand->footer("Exit status: 0 done, 1 nothing to redo, 2 refused.");
    std::string recoverImage;
    bool recoverFinish = false;
    bool recoverRollBack = false;
    WriteOptions recoverWrite;
    CLI::App* recoverCommand = app.add_subcommand(
        "recover", "finishes or rolls back a step the program was stopped in the middle of");
    recoverCommand->add_option("IMAGE", recoverImage, "the image")->required();
    CLI::Option* finishFlag = recoverCommand->add_flag(
        "--finish", recoverFinish, "write the step's new values into the records not yet written");
    CLI::Option* rollBackFlag = recoverCommand->add_flag(
        "--roll-back", recoverRollBack, "put the old values back into the records already written");
    // Giving both flags becomes a parse error. Giving neither gets past the parser and is caught
    // at the dispatch.
    finishFlag->excludes(rollBackFlag);
    recoverCommand->add_flag("--no-history", recoverWrite.noHistory, noHistoryHelp);
    recoverCommand->add_flag("--force", recoverWrite.force, forceHelp);
    recoverCommand->footer(
        "When the program is stopped in the middle of a step of many records (a crash, a kill, a "
        "power cut), some records hold the new values and the rest the old ones. Every other "
        "command refuses such an image until it is recovered. Either choice is a step of its own "
        "that can be undone; positions holding neither value (another program wrote there) are "
        "named and left as they are. Exit status: 0 done, 1 nothing to recover, 2 refused.");

    std::string exportImage;
    std::string exportTable;
    std::string exportFormat;
    std::string exportOutput;
    CLI::App* exportCommand =
        app.add_subcommand("export", "whole tables as CSV (for spreadsheets) or JSON (scripts)");
    exportCommand->add_option("IMAGE", exportImage, "the image")->required();
    // The tables as the descriptions name them, never a list typed here.
    std::string tableKeys;
    // Built once and put into the help of both export and import, so a table added to the
    // descriptions appears in each.
    for (const tables::TableDescription* t : tables::allTables())
        tableKeys += (tableKeys.empty() ? "" : ", ") + t->key;
    exportCommand->add_option("--table", exportTable, "the table's key: " + tableKeys);
    // IsMember compares exactly, so "CSV" in capitals is turned down by the parser.
    exportCommand->add_option("--format", exportFormat, "csv or json")
        ->check(CLI::IsMember({"csv", "json"}));
    exportCommand->add_option("--output", exportOutput,
                              "the file to write (standard output when not given); never an "
                              "existing file unless --force");
    bool exportForce = false;
    exportCommand->add_flag("--force", exportForce,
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
    std::string importImage;
    std::string importFile;
    bool importDryRun = false;
    std::string importFormat;
    std::string importTable;
    CLI::App* importCommand =
        app.add_subcommand("import", "writes a CSV or JSON table file into an image");
    importCommand->add_option("IMAGE", importImage, "the image")->required();
    importCommand->add_option("FILE", importFile, "the table file")->required();
    importCommand->add_flag("--dry-run", importDryRun,
                            "print the changes (in the words of diff) and write nothing");
    importCommand->add_option("--format", importFormat, "csv or json (else the extension)")
        ->check(CLI::IsMember({"csv", "json"}));
    importCommand->add_option("--table", importTable,
                              "the table of a CSV file (else its header names it): " + tableKeys);
    bool importNoHistory = false;
    importCommand->add_flag("--no-history", importNoHistory, noHistoryHelp);
    bool importIgnoreUnknown = false;
    bool importForce = false;
    importCommand->add_flag("--force", importForce, forceHelp);
    importCommand->add_flag("--ignore-unknown-columns", importIgnoreUnknown,
                            "import the columns that are fields of the table and list the others, "
                            "instead of refusing the file");
    importCommand->footer(
        "The file may hold some records and some fields only (the number column is required); "
        "what it does not name keeps the image's value. Every cell is checked by the editors' "
        "rules first; any refused cell writes nothing and is reported with its line and field "
        "(exit status 2). Otherwise the records whose bytes change are written as one step of "
        "the history: one tervik-cli undo takes the whole import back. Exit status: 0 imported "
        "or nothing to change, 2 refused.");

    std::string infoImage;
    bool infoJson = false;
    CLI::App* infoCommand =
        app.add_subcommand("info", "the image's size, mapping, headers, checksum and CRC-32");
    infoCommand->add_option("IMAGE", infoImage, "the image")->required();
    infoCommand->add_flag("--json", infoJson, "print one JSON document");
    infoCommand->footer("What the editor would ask about (no internal title, a size no image of "
                        "the game has, a header that counts that was never copied) is said on "
                        "standard error. Exit status: 0 shown, 2 refused.");
    std::string fixImage;
    WriteOptions fixWrite;
    CLI::App* fixCommand = app.add_subcommand(
        "fix-checksum", "writes the checksum of the header that counts, as one step");
    fixCommand->add_option("IMAGE", fixImage, "the image")->required();
    fixCommand->add_flag("--no-history", fixWrite.noHistory, noHistoryHelp);
    fixCommand->add_flag("--force", fixWrite.force,
                         "write into a file the editor would ask about, or into an expanded "
                         "image whose header that counts holds no title");
    fixCommand->footer("An expanded image's stale copy of the header is left alone. Exit status: "
                       "0 fixed or right already, 2 refused.");
    CLI::App* patchCommand =
        app.add_subcommand("patch", "hacks as BPS or IPS patches: create, apply, info");
    // Patch does nothing by itself: one of create, apply or info must follow it.
    patchCommand->require_subcommand(1, 1);
    // Bound to an option of both create and info. Only one of them can be parsed on a line, so
    // they do not overwrite each other. For info, where --clean is optional, an empty string tells
    // that it was not given.
    std::string patchClean;
    std::string patchImage;
    PatchCreateOptions createOptions;
    CLI::App* createCommand =
        patchCommand->add_subcommand("create", "the patch that turns the clean image into IMAGE");
    createCommand->add_option("--clean", patchClean, "the clean image")->required();
    createCommand->add_option("IMAGE", patchImage, "the changed image")->required();
    createCommand->add_option("--output", createOptions.output, "the patch to write")->required();
    // No IsMember check, unlike export and import: the word reaches patchCreate as typed.
    createCommand->add_option("--format", createOptions.format,
                              "bps, ips or ebp (else the extension; bps)");
    createCommand->add_option("--title", createOptions.title, "an .ebp's title");
    createCommand->add_option("--author", createOptions.author, "an .ebp's author");
    createCommand->add_option("--description", createOptions.description,
                              "an .ebp's description, or a BPS's metadata text (an IPS carries "
                              "none)");
    createCommand->footer("Exit status: 0 written, 2 refused (nothing is written).");
    createCommand->add_flag("--force", createOptions.force,
                            "write over an existing file (never over one of the images read)");
    // Shared by apply and info in the same way, as patchImage is by create and apply.
    std::string patchFile;
    PatchOptions applyOptions;
    CLI::App* applyCommand = patchCommand->add_subcommand(
        "apply", "applies a patch, checked first, as one step of the history");
    applyCommand->add_option("PATCH", patchFile, "the patch (.bps, .ips, .ebp)")->required();
    applyCommand->add_option("IMAGE", patchImage, "the image")->required();
    applyCommand->add_option("--output", applyOptions.output,
                             "write the result to this new file instead of in place");
    applyCommand->add_flag("--dry-run", applyOptions.dryRun,
                           "print the changes (in the words of diff) and write nothing");
    applyCommand->add_flag("--force", applyOptions.force,
                           "--output may write over an existing file (never over PATCH or "
                           "IMAGE); in place, write into a file the editor would ask about");
    applyCommand->add_flag("--headered-patch", applyOptions.headeredPatch,
                           "an IPS made against a file with the copier header");
    applyCommand->add_flag("--no-history", applyOptions.noHistory, noHistoryHelp);
    applyCommand->footer("Exit status: 0 applied (or the dry run printed), 1 applied already, 2 "
                         "refused; nothing is written on a refusal.");
    bool patchJson = false;
    CLI::App* patchInfoCommand = patchCommand->add_subcommand(
        "info", "a patch's format, sizes, CRC-32s and metadata; with --clean, its changes");
    patchInfoCommand->add_option("PATCH", patchFile, "the patch")->required();
    patchInfoCommand->add_option("--clean", patchClean, "the clean image to apply it to");
    patchInfoCommand->add_flag("--json", patchJson, "print one JSON document");
    patchInfoCommand->footer("With --clean, the patch is checked by the rule patch apply goes by; "
                             "its own facts are printed whether it fits or not. Exit status: 0 "
                             "shown (and fits), 2 refused or does not fit.");
    patchCommand->footer("Exit status: each command's own (--help after it).");
    std::string encountersImage;
    // The parser checks only that the text is an integer. The range in the help is not enforced
    // here, so encountersOf receives whatever number was typed.
    int encountersEnemy = 0;
    bool encountersJson = false;
    CLI::App* encountersCommand = app.add_subcommand(
        "encounters", "where an enemy fights: its battle groups, encounter groups and map cells");
    encountersCommand->add_option("IMAGE", encountersImage, "the image")->required();
    encountersCommand->add_option("--enemy", encountersEnemy, "the enemy, 1 to 230")->required();
    encountersCommand->add_flag("--json", encountersJson, "print one JSON document");
    encountersCommand->footer("Exit status: 0 listed, 2 refused.");
    std::string refsImage;
    std::string refsTable;
    int refsNumber = 0;
    std::string refsUnused;
    bool refsJson = false;
    CLI::App* refsCommand =
        app.add_subcommand("refs", "what uses a record: every field and list that points at it");
    refsCommand->add_option("IMAGE", refsImage, "the image")->required();
    CLI::Option* refsTableOption = refsCommand->add_option("TABLE", refsTable, "the table's key");
    CLI::Option* refsNumberOption =
        refsCommand->add_option("NUMBER", refsNumber, "the record's number");
    CLI::Option* refsUnusedOption =
        refsCommand->add_option("--unused", refsUnused, "the records of this table nothing uses");
    // The command has two forms, TABLE NUMBER or --unused TABLE, and these exclusions keep them
    // from being mixed. Neither positional can be marked required, because the --unused form has
    // to work without them.
    refsTableOption->excludes(refsUnusedOption);
    refsNumberOption->excludes(refsUnusedOption);
    // "refs IMAGE enemies" without a number fails in the parser by this rule. Without it the
    // number would silently stay 0.
    refsTableOption->needs(refsNumberOption);
    refsCommand->add_flag("--json", refsJson, "print one JSON document");
    refsCommand->footer("Exit status: 0 listed, 2 refused.");
    std::string mapImage;
    std::string mapOutput;
    // Stays 0 when --enemy is not given, and mapPicture receives that 0 as it is.
    int mapEnemy = 0;
    // The default comes from the encounters code, but the "(4)" in the help of --scale is typed by
    // hand, so a change to the constant has to be made there too.
    int mapScale = encounters::kDefaultMapScale;
    bool mapForce = false;
    CLI::App* mapCommand =
        app.add_subcommand("map", "the encounter map as a PNG picture, a colour per group");
    mapCommand->add_option("IMAGE", mapImage, "the image")->required();
    mapCommand->add_option("--output", mapOutput, "the PNG file to write")->required();
    mapCommand->add_option("--enemy", mapEnemy, "highlight where this enemy (1 to 230) appears");
    mapCommand->add_option("--scale", mapScale, "pixels a cell, 1 to 16 (4)");
    mapCommand->footer("Exit status: 0 written, 2 refused (nothing is written).");
    mapCommand->add_flag("--force", mapForce,
                         "write over an existing file (never over IMAGE or a locked image)");
    bool tablesRoff = false;
    CLI::App* tablesCommand =
        app.add_subcommand("tables", "the tables: key, title, number of records, first number");
    tablesCommand->add_flag("--roff", tablesRoff, "as the lines of a man page");
    tablesCommand->footer("Exit status: 0.");
    diffCommand->footer(
        "Prints one line per differing field, in table order, then record, then field:\n"
        "  enemies 1 \"Insane Cultist\": hp 94 -> 120\n"
        "the table, the record's number and name, the field, its value in REFERENCE, then in "
        "IMAGE, each as the editor shows it (a list field as \"N: label\", a value without a "
        "row as the bare number). Then the encounter data, a line per battle group's members, "
        "encounter group value or map cell that differs:\n"
        "  battle_members 12 \"3 x Spiteful Crow\": members 2 x Spiteful Crow -> 3 x Spiteful "
        "Crow\n"
        "then a line counting the differing bytes outside them, when there are any. With "
        "--impact, after each changed record a line says how many places of IMAGE use it "
        "(\"  used in 14 places\"). Both images are identified as the editor identifies them and "
        "read "
        "at the game's own positions, so a copy with a copier header and one without show no "
        "difference.\n\n"
        "Exit status: 0 no difference, 1 differences, 2 bad arguments or a file the editor "
        "would refuse (its message on standard error).");

    // Looks at the top level only: "patch" is known, "create" alone is not. The empty filter makes
    // get_subcommands return every declared command; without an argument it would return just the
    // parsed ones, and there are none yet.
    const auto known = [&app](const std::string& name) {
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == name)
                return true;
        return false;
    };
    // Answered before parsing so that the bare version is printed without a command being
    // required. The argc test comes first, since argv[1] can be read only when an argument exists.
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        out << TERVIK_VERSION << "\n";
        return kExitSame;
    }
    // Gives a misspelt command a message that lists the real ones instead of the parser's general
    // complaint. A leading dash is left to the parser, which knows the options. An empty first
    // argument passes the dash test, matches no name, and is refused here.
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1])) {
        std::string names;
        for (const CLI::App* command : app.get_subcommands({}))
            names += (names.empty() ? "" : ", ") + command->get_name();
        err << "tervik-cli: unknown command \"" << argv[1] << "\"; the commands: " << names
            << ". Run with --help for more information.\n";
        return kExitRefused;
    }
    // CLI11 also reports a request for help by throwing, so reaching the catch does not yet mean
    // that something went wrong.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream help;
        std::ostringstream problem;
        // exit() sorts the text into help or problem and returns 0 for help and version requests.
        // The library's other codes are large numbers of its own, so they are folded into the one
        // refusal status this program documents.
        const int code = app.exit(error, help, problem);
        out << help.str();
        err << problem.str();
        return code == 0 ? kExitSame : kExitRefused;
    }
    // Just one command can have been parsed, so the order of these tests does not matter. Each
    // branch returns the status of its action unchanged.
    if (diffCommand->parsed())
        return diff(reference, image, json, out, err, impact);
    if (tablesCommand->parsed())
        return listTables(tablesRoff, out);
    if (infoCommand->parsed())
        return info(infoImage, infoJson, out, err);
    if (encountersCommand->parsed())
        return encountersOf(encountersImage, encountersEnemy, encountersJson, out, err);
    if (refsCommand->parsed()) {
        // Both forms are optional to the parser, so a line with only an image gets this far and
        // has to be refused here.
        if (refsTable.empty() && refsUnused.empty()) {
            err << "tervik-cli: refs takes TABLE NUMBER, or --unused TABLE.\n";
            return kExitRefused;
        }
        return refs(refsImage, refsTable, refsNumber, refsUnused, refsJson, out, err);
    }
    if (mapCommand->parsed())
        return mapPicture(mapImage, mapOutput, mapEnemy, mapScale, mapForce, out, err);
    // The patch subcommands are asked directly; patch itself needs no test, because it cannot be
    // parsed without one of them.
    if (createCommand->parsed())
        return patchCreate(patchClean, patchImage, createOptions, out, err);
    if (applyCommand->parsed())
        return patchApply(patchFile, patchImage, applyOptions, out, err);
    if (patchInfoCommand->parsed())
        return patchInfo(patchFile, patchClean, patchJson, out, err);
    if (fixCommand->parsed())
        return fixChecksum(fixImage, fixWrite, out, err);
    if (exportCommand->parsed())
        return exportTables(exportImage, exportTable, exportFormat, exportOutput, exportForce, out,
                            err);
    // ImportOptions is filled by position and its last three members are flags, so exchanging
    // importIgnoreUnknown and importForce would compile and quietly change what is refused. Keep
    // this order in step with the struct.
    if (importCommand->parsed())
        return importTables(importImage, importFile,
                            ImportOptions{importDryRun, importFormat, importTable, importNoHistory,
                                          importIgnoreUnknown, importForce},
                            out, err);
    if (historyCommand->parsed())
        return history(historyImage, historyJson, out, err);
    if (undoCommand->parsed())
        return undo(undoImage, undoWrite, out, err);
    if (redoCommand->parsed())
        return redo(redoImage, redoWrite, out, err);
    if (recoverCommand->parsed()) {
        // The parser rules out both flags together and this rules out neither, so exactly one is
        // set below. The choice is left to the user because it decides which values the image ends
        // up with.
        if (!recoverFinish && !recoverRollBack) {
            err << "tervik-cli: recover needs --finish or --roll-back.\n";
            return kExitRefused;
        }
        // One flag is enough to pass on: false can only mean roll back at this point.
        return recover(recoverImage, recoverFinish, recoverWrite, out, err);
    }
    // A fallback for a command that is declared above but has no branch here; it ends as a
    // refusal, not as a success.
    return kExitRefused;
}

} // namespace tervik::cli
