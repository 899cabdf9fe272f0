// tervik-cli merge: two hacks made from one base combined by field, every conflict named.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"

#include "core/files/input_file.h"
#include "core/files/output_file.h"
#include "core/image/image_facts.h"
#include "core/merge/merge_inputs.h"
#include "core/merge/three_way_merge.h"
#include "core/patch/patch_plan.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>

namespace tervik::cli {

namespace {

// Builds one row of the JSON report for a conflict. ordered_json keeps keys in the order they are
// assigned, so the assignments below fix the order a reader sees. Which keys appear depends on the
// kind.
nlohmann::ordered_json conflictJson(const merge::Conflict& c)
{
    nlohmann::ordered_json row;
    switch (c.kind) {
    case merge::UnitKind::Bytes:
        // where() begins with the word "bytes " for this kind; substr drops those six characters,
        // so "bytes X" is reported as "X" under the key that already says bytes. Text shorter than
        // the prefix would make substr throw.
        row["bytes"] = c.where().substr(std::string("bytes ").size());
        row["ours_changed"] = c.oursChanged;
        row["theirs_changed"] = c.theirsChanged;
        break;
    case merge::UnitKind::MapCell:
        row["table"] = c.table;
        // A cell number counts along rows of 128, so it is split into column and row: number 300
        // gives [44, 2], as 300 = 2 * 128 + 44. The two integers become a JSON array.
        row["cell"] = {c.number % 128, c.number / 128};
        row["base"] = c.baseValue;
        row["ours"] = c.oursValue;
        row["theirs"] = c.theirsValue;
        break;
    case merge::UnitKind::Field:
        row["table"] = c.table;
        row["number"] = c.number;
        row["name"] = c.name;
        // A Field conflict must have its field pointer set; it is followed here with no test for
        // null.
        row["field"] = c.field->key;
        // Numeric fields are written as JSON numbers, others as their text. A list field gets
        // both, the number under "base" and its wording under "base_text", so a script need not
        // parse the wording.
        if (c.numeric) {
            row["base"] = c.baseValue;
            row["ours"] = c.oursValue;
            row["theirs"] = c.theirsValue;
            if (c.listField) {
                row["base_text"] = c.base;
                row["ours_text"] = c.ours;
                row["theirs_text"] = c.theirs;
            }
        } else {
            row["base"] = c.base;
            row["ours"] = c.ours;
            row["theirs"] = c.theirs;
        }
        break;
    // Member lists and encounter groups have no single number to show, so both kinds share one row
    // shape with text for the three sides.
    case merge::UnitKind::MemberList:
    case merge::UnitKind::EncounterGroup:
        row["table"] = c.table;
        row["number"] = c.number;
        row["base"] = c.base;
        row["ours"] = c.ours;
        row["theirs"] = c.theirs;
        break;
    }
    // An unsettled conflict has no "take" key at all. A settled one shows the chosen value's text
    // for Take::Value, and the word for the side otherwise. Both arms are wrapped in ordered_json.
    if (c.take)
        row["take"] = *c.take == merge::Take::Value ? nlohmann::ordered_json(c.valueText)
                                                    : nlohmann::ordered_json(takeWord(*c.take));
    return row;
}

// Prints the whole merge to out, as one JSON document or as lines of text. mergeImages calls it
// before it tests for open conflicts, so the list is printed even when the merge then stops.
void report(const merge::Result& result, bool json, std::ostream& out)
{
    if (json) {
        const merge::Totals t = merge::totals(result);
        nlohmann::ordered_json document;
        nlohmann::ordered_json counts;
        counts["ours"] = {{"fields", t.oursFields},
                          {"records", t.oursRecords},
                          {"tables", t.oursTables},
                          {"byte_runs", t.oursRuns}};
        counts["theirs"] = {{"fields", t.theirsFields},
                            {"records", t.theirsRecords},
                            {"tables", t.theirsTables},
                            {"byte_runs", t.theirsRuns}};
        counts["combined_records"] = result.combinedRecords;
        // "conflicts" counts every entry, settled ones included, while "open" counts what is still
        // unsettled: five conflicts with three settled give 5 and 2.
        counts["conflicts"] = result.conflicts.size();
        counts["open"] = result.openConflicts();
        // Set to an array before the loop so that a result with no table counts prints [] and not
        // null. "conflicts" below is prepared the same way.
        counts["tables"] = nlohmann::ordered_json::array();
        for (const merge::TableCount& c : result.counts)
            counts["tables"].push_back({{"table", c.table},
                                        {"ours", c.ours},
                                        {"theirs", c.theirs},
                                        {"same", c.same},
                                        {"conflicts", c.conflicts},
                                        {"settled", c.settled}});
        document["counts"] = std::move(counts);
        document["conflicts"] = nlohmann::ordered_json::array();
        for (const merge::Conflict& c : result.conflicts)
            document["conflicts"].push_back(conflictJson(c));
        // Indents with one tab per level. The replace handler puts a replacement character in
        // place of invalid UTF-8; the default handler would throw in the middle of the report.
        out << document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) << "\n";
        return;
    }
    out << merge::summaryLine(result) << "\n";
    for (const std::string& line : merge::countLines(result))
        out << line << "\n";
    for (const merge::Conflict& c : result.conflicts) {
        out << c.line();
        if (c.take)
            out << " (settled: "
                << (*c.take == merge::Take::Value ? c.valueText : takeWord(*c.take)) << ")";
        out << "\n";
    }
}

} // namespace

// Reads BASE, OURS and THEIRS, merges them, settles conflicts, reports, and only then writes, so
// each refusal up to that point leaves the files as they were. Returns kExitSame when done,
// kExitDiffers when conflicts stay open, kExitRefused otherwise.
int mergeImages(const MergeOptions& o, std::ostream& out, std::ostream& err)
{
    const bool inPlace = o.output.empty();
    // A merge in place commits to OURS through its RomFile, which a patch cannot offer. A dry run
    // writes nothing, so a patch is allowed there even without --output.
    if (inPlace && merge::isPatchPath(o.ours) && !o.dryRun) {
        err << "tervik-cli: OURS, " << o.ours << ", is a patch: a merge in place goes into an "
            << "image; write the result with --output. Nothing was written.\n";
        return kExitRefused;
    }
    if (sameFile(o.ours, o.theirs)) {
        err << "tervik-cli: OURS and THEIRS are the same file, " << o.ours
            << ": there is nothing to merge. Nothing was written.\n";
        return kExitRefused;
    }
    std::string error;
    // BASE comes first because readSide needs it for both other sides: a patch only becomes an
    // image when applied to something.
    const std::optional<merge::Side> base = merge::readImage(o.base, error);
    if (!base) {
        err << "tervik-cli: BASE: " << error << "\n";
        return kExitRefused;
    }
    // In place, OURS is locked before it is read: the merge is planned from what the file holds
    // when it is written.
    std::optional<OpenImage> locked;
    std::optional<merge::Side> ours;
    if (inPlace && !o.dryRun) {
        // openImage is given err for its own message, so a failure here only sets the exit status.
        locked = openImage(o.ours, Use{true, o.noHistory, false, o.force}, err);
        if (!locked)
            return kExitRefused;
        // The side is filled by hand from the locked RomFile instead of going through readSide, so
        // the bytes merged are those of the very file that commit writes to later.
        merge::Side side;
        if (!patch::readGame(*locked->rom, side.header, side.game, error)) {
            err << "tervik-cli: " << error << "\n";
            return kExitRefused;
        }
        side.layout = locked->rom->layout();
        side.path = o.ours;
        ours = std::move(side);
    } else {
        // Used for a merge into a new file and for each dry run; neither writes to OURS, so no
        // lock is taken.
        ours = merge::readSide(o.ours, *base, error);
        if (!ours) {
            err << "tervik-cli: OURS: " << error << "\n";
            return kExitRefused;
        }
    }
    const std::optional<merge::Side> theirs = merge::readSide(o.theirs, *base, error);
    if (!theirs) {
        err << "tervik-cli: THEIRS: " << error << "\n";
        return kExitRefused;
    }
    merge::Result result = merge::merge(*base, *ours, *theirs);
    if (!result.ok()) {
        err << "tervik-cli: " << result.error << ". Nothing was written.\n";
        return kExitRefused;
    }
    // In place, the merged game image must be exactly as long as the one in OURS, since the step
    // written below only replaces bytes. The test also runs in a dry run without --output. The
    // cast gives both sizes the same signed type.
    if (inPlace && result.size != static_cast<std::int64_t>(ours->game.size())) {
        err << "tervik-cli: the merge makes an image of " << sizeWords(result.size) << ", and "
            << o.ours << " (" << sizeWords(static_cast<std::int64_t>(ours->game.size()))
            << ") is never changed in size in place: write it with --output. Nothing was "
               "written.\n";
        return kExitRefused;
    }
    if (!o.resolve.empty()) {
        const files::Input contents = files::readInputFile(o.resolve);
        if (!contents.ok) {
            err << "tervik-cli: " << contents.error << "\n";
            return kExitRefused;
        }
        // The view points into contents without copying, so contents has to stay alive until
        // applyResolveFile returns.
        const std::vector<std::string> refusals = merge::applyResolveFile(
            result, std::string_view(reinterpret_cast<const char*>(contents.bytes.data()),
                                     contents.bytes.size()));
        // Each refusal is listed, so a resolve file with several bad entries can be corrected in
        // one go. A single one is enough to stop the merge.
        if (!refusals.empty()) {
            err << "tervik-cli: " << o.resolve << " cannot settle this merge; nothing was "
                << "written:\n";
            for (const std::string& r : refusals)
                err << "  " << r << "\n";
            return kExitRefused;
        }
    }
    // The option's check admits only these two words on the command line, so in every other case
    // prefer is empty and conflicts stay as they are.
    if (o.prefer == "ours")
        merge::preferAll(result, merge::Take::Ours);
    else if (o.prefer == "theirs")
        merge::preferAll(result, merge::Take::Theirs);
    // Reported after --resolve and --prefer have been applied, so the rows and lines show how each
    // conflict was settled.
    report(result, o.json, out);
    // Stands before the dry run test, so a dry run with open conflicts also exits with
    // kExitDiffers, and a script can tell from the status whether the merge would go through.
    if (const std::size_t open = result.openConflicts(); open > 0) {
        err << "tervik-cli: " << open << (open == 1 ? " conflict is" : " conflicts are")
            << " not settled (--prefer ours|theirs, or --resolve FILE); nothing was written.\n";
        return kExitDiffers;
    }
    if (o.dryRun)
        return kExitSame;
    // From here on no conflict is open, so every unit has one decided value to put in the image.
    const std::vector<Byte> game = merge::finished(result);
    if (!inPlace) {
        // The copier header of OURS when OURS is an image, else BASE's.
        std::vector<Byte> bytes = ours->isImage ? ours->header : base->header;
        // The file is the header followed by the game image: 512 header bytes and 3145728 game
        // bytes make a file of 3146240. With an empty header the file is the game image alone.
        bytes.insert(bytes.end(), game.begin(), game.end());
        // Every file that was read is handed to the output rules, so that --force cannot make the
        // result replace one of its own sources.
        std::vector<std::string> inputs = {o.base, o.ours, o.theirs};
        if (!o.resolve.empty())
            inputs.push_back(o.resolve);
        if (const std::string why =
                files::writeNewFile(o.output, bytes, files::OutputRules{o.force, inputs});
            !why.empty()) {
            err << "tervik-cli: could not write " << o.output << ": " << why
                << "; nothing was written.\n";
            return kExitRefused;
        }
        // With --json, standard output must hold the one document and nothing after it, so the
        // closing sentences here and below are left out.
        if (!o.json)
            out << "Wrote " << o.output << ".\n";
        return kExitSame;
    }
    // The step is worked out from OURS to the merged image. The size test above guarantees that
    // both have the same length.
    WriteSet set = patch::inPlaceStep(ours->game, game);
    set.what = "merge";
    // Happens when THEIRS brings nothing that OURS lacks. It counts as success, and no empty step
    // is committed to the history.
    if (set.writes.empty()) {
        if (!o.json)
            out << "Nothing to write: " << o.ours << " holds the merge already.\n";
        return kExitSame;
    }
    beforeWrite();
    // locked is filled here: it is set whenever the merge is in place and not a dry run, and both
    // other cases have returned by now.
    if (const RomStatus status = locked->rom->commit(set); !status.ok()) {
        err << "tervik-cli: could not write " << o.ours << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    if (!o.json)
        out << "Merged into " << o.ours << " as one step: tervik-cli undo takes it back.\n";
    return kExitSame;
}

void addMergeCommand(CLI::App& app, CommandSet& commands)
{
    // CLI11 keeps references to these fields and fills them when the line is parsed, after this
    // function has returned. The shared pointer, copied into the runner below, keeps them alive
    // until then.
    const auto o = std::make_shared<MergeOptions>();
    CLI::App* mergeCommand = app.add_subcommand(
        "merge", "combines two hacks made from one base, field by field, naming every conflict");
    mergeCommand->add_option("--base", o->base, "the common ancestor, an image")->required();
    mergeCommand->add_option("OURS", o->ours, "an image or a patch (.bps, .ips, .ebp)")->required();
    mergeCommand->add_option("THEIRS", o->theirs, "an image or a patch")->required();
    mergeCommand->add_option("--output", o->output,
                             "write the merged image to this new file; without it OURS (an "
                             "image) is merged into in place, as one step of its history");
    mergeCommand->add_option("--prefer", o->prefer, "settle every conflict this way")
        ->check(CLI::IsMember({"ours", "theirs"}));
    mergeCommand->add_option("--resolve", o->resolve,
                             "a JSON file settling the conflicts it names (the --json report's "
                             "conflicts, each with a \"take\")");
    mergeCommand->add_flag("--dry-run", o->dryRun, "print the report and write nothing");
    mergeCommand->add_flag("--json", o->json, "print the report as one JSON document");
    mergeCommand->add_flag("--force", o->force,
                           "--output may write over an existing file (never over an input); in "
                           "place, write into a file the editor would ask about");
    mergeCommand->add_flag("--no-history", o->noHistory, kNoHistoryHelp);
    mergeCommand->footer(
        "Units: every field of every table, each battle group's member list, each encounter "
        "group's record, each map cell; outside them, bytes in runs. Changed on one side: taken; "
        "on both the same way: taken once; on both differently: a conflict. The checksum of the "
        "header that counts is written afresh. Exit status: 0 merged, no conflict left; 1 "
        "conflicts left (listed; nothing is written); 2 refused (nothing is written).");
    commands.add(mergeCommand,
                 [o](std::ostream& out, std::ostream& err) { return mergeImages(*o, out, err); });
}

} // namespace tervik::cli
