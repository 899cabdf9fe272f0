// tervik-cli history, undo, redo and recover: the image's history from the command line.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/history/step_words.h"

#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace tervik::cli {

namespace {

// "Undone: Enemies 1 Insane Cultist, 2 fields: hp 120 -> 94; exp 3 -> 1"
void tellStep(const char* done, history::ImageHistory& h, const RomFile& rom, std::ostream& out)
{
    // The callers come here only after undo, redo, finish or rollBack returned ok, because the
    // step pointer is used without a check. Names are read from the image after that write, so a
    // record the step renamed is told under the name it has now.
    const history::StepWords words =
        history::describeStep(*h.lastWritten(), rom, history::currentNames(rom));
    // One line: the first ten fields, then how many more.
    out << done << words.subject() << ", " << words.fieldChanges.size()
        << (words.fieldChanges.size() == 1 ? " field" : " fields")
        << (words.fieldChanges.empty() ? "" : ": " + words.summary()) << "\n";
}

// Shared body of undo and redo; forward picks the direction. The exit status keeps three outcomes
// apart: 0 when the step was written, 1 when there was none to take, 2 when the image or the step
// was refused.
int undoOrRedo(const std::string& imagePath, bool forward, const WriteOptions& w, std::ostream& out,
               std::ostream& err)
{
    // Use is filled by position: writes, noHistory, recovering, force. All four are bools, so a
    // changed order would still compile and mean something else. With recovering false, openImage
    // refuses an image whose last step was cut short.
    auto image = openImage(imagePath, Use{true, w.noHistory, false, w.force}, err);
    if (!image)
        return kExitRefused;
    history::ImageHistory& h = *image->history;
    // Asked first so that an empty history is not told as a failure: the words go to out, not err,
    // and nothing is written.
    if (!(forward ? h.redoable() : h.undoable())) {
        out << "Nothing to " << (forward ? "redo" : "undo") << ".\n";
        return kExitDiffers;
    }
    const RomStatus status = forward ? h.redo(*image->rom) : h.undo(*image->rom);
    if (!status.ok()) {
        err << "tervik-cli: " << (forward ? "redo" : "undo") << " refused: " << status.reason()
            << ".\n";
        return kExitRefused;
    }
    // The step told here is the one just written, so the line shows the change as it was made: an
    // undo of 120 -> 94 reads 94 -> 120.
    tellStep(forward ? "Redone: " : "Undone: ", h, *image->rom, out);
    return kExitSame;
}

} // namespace

// Lists the steps as text while they are read, or gathers them all and prints one JSON document at
// the end. An empty history is still a listing and exits with 0, unlike undo with nothing to take
// back.
int history(const std::string& imagePath, bool json, std::ostream& out, std::ostream& err)
{
    // Only read: a step cut short is listed with its state, and said.
    auto image = openToRead(imagePath, err);
    if (!image)
        return kExitRefused;
    // Read once, before the loop, from the image as it is now. Each step is therefore told with
    // today's names, even a step older than a rename.
    const tables::NameLists names = history::currentNames(*image->rom);
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    // Newest first, read a step at a time: a long history prints its first lines at once.
    history::StepReader reader(*image->history);
    history::HistoryView view(*image->rom); // each step in the bytes it found and left
    // Filled anew by each call of next(), so whatever must outlast one turn of the loop has to be
    // copied out of it, as the JSON row does.
    history::Entry step;
    bool any = false;
    // Testing out ends the loop once the stream has failed, for example when the reader of a pipe
    // has gone, instead of going through the rest of a long history. With --json nothing is
    // written to out in here.
    while (out && reader.next(step)) {
        any = true;
        const history::StepWords words = history::describeStep(step, view, names);
        // Must come after describeStep and before the next turn. Say a value went 120 -> 94 -> 80:
        // the newest step is described with 80 in the view, stepping back puts 94 there, and the
        // older step is then described against the 94 it left. Left out, older steps would be read
        // against bytes written after them.
        view.stepBack(step);
        // Asked of the image itself, not of the view, which has already moved back past this step.
        const bool inPlace = image->history->isInPlace(*image->rom, step);
        const std::string state = history::stateText(step);
        if (json) {
            nlohmann::ordered_json row = {{"id", step.id},
                                          {"time", step.time},
                                          {"what", step.what},
                                          {"table", step.table},
                                          {"records", step.records},
                                          {"record_names", words.records},
                                          {"changes", words.fieldChanges},
                                          {"in_place", inPlace}};
            // The key is there only when there is something to say, so a program reading the JSON
            // must allow for a row without it. The text line leaves out its brackets in the same
            // case.
            if (!state.empty())
                row["state"] = state;
            steps.push_back(std::move(row));
        } else {
            out << step.time << "  " << words.what << "  " << words.subject() << ": "
                << words.changes() << (state.empty() ? "" : "  (" + state + ")")
                << (inPlace ? "" : "  (no longer in the image)") << "\n";
        }
    }
    if (json) {
        nlohmann::ordered_json document = {{"steps", steps}};
        // With the replace handler, bytes that are not valid UTF-8 become the replacement
        // character; the default handler would throw and the whole listing would be lost. An empty
        // history gives an empty "steps" array and no sentence.
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (!any) {
        out << "No steps: nothing was written to " << imagePath << " with a history yet.\n";
    }
    return kExitSame;
}

int undo(const std::string& imagePath, const WriteOptions& w, std::ostream& out, std::ostream& err)
{
    return undoOrRedo(imagePath, false, w, out, err);
}

int redo(const std::string& imagePath, const WriteOptions& w, std::ostream& out, std::ostream& err)
{
    return undoOrRedo(imagePath, true, w, out, err);
}

// Settles a step that was cut short: finish true writes its new values, false puts the old ones
// back. The caller has to make sure that one of the two was asked for, since false alone does not
// show that.
int recover(const std::string& imagePath, bool finish, const WriteOptions& w, std::ostream& out,
            std::ostream& err)
{
    // The third value, recovering, is true here, and it is what lets openImage hand over an image
    // with a pending step.
    auto image = openImage(imagePath, Use{true, w.noHistory, true, w.force}, err);
    if (!image)
        return kExitRefused;
    history::ImageHistory& h = *image->history;
    const history::Recovery* recovery = h.pendingRecovery();
    if (!recovery) {
        out << "Nothing to recover: no step was interrupted.\n";
        return kExitDiffers;
    }
    // Said before the write, so the user learns what was interrupted even when the write then
    // fails.
    out << recovery->summary() << "\n";
    const RomStatus status = finish ? h.finish(*image->rom) : h.rollBack(*image->rom);
    if (!status.ok()) {
        err << "tervik-cli: could not write " << imagePath << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    tellStep(finish ? "Finished: " : "Rolled back: ", h, *image->rom, out);
    return kExitSame;
}

void addHistoryCommands(CLI::App& app, CommandSet& commands)
{
    struct History
    {
        std::string image;
        bool json = false;
    };
    // CLI11 keeps references to these fields and fills them when it parses, after this function
    // has returned. The struct therefore lives on the heap, and the lambda's copy of the pointer
    // keeps it alive for the action.
    const auto h = std::make_shared<History>();
    CLI::App* historyCommand =
        app.add_subcommand("history", "the steps of an image's history, newest first");
    historyCommand->add_option("IMAGE", h->image, "the image")->required();
    historyCommand->add_flag("--json", h->json, "print one JSON document: {\"steps\": [...]}");
    historyCommand->footer("Each line: the time (UTC), what wrote it (Apply, Undo, Redo, Revert, "
                           "Import), the table and records, and what changed, field by field; "
                           "a step whose bytes are no longer in the image says so. The history "
                           "is the file IMAGE.tervik-history beside the image. It is only read: "
                           "a damaged line is not moved aside (the next command that writes "
                           "does that). Exit status: 0 listed, 2 refused.");
    commands.add(historyCommand, [h](std::ostream& out, std::ostream& err) {
        return history(h->image, h->json, out, err);
    });

    // One type for two commands, but undo and redo each make their own instance, so options given
    // to one never show up in the other.
    struct Step
    {
        std::string image;
        WriteOptions write;
    };
    const auto u = std::make_shared<Step>();
    CLI::App* undoCommand = app.add_subcommand("undo", "takes back the latest step");
    undoCommand->add_option("IMAGE", u->image, "the image")->required();
    undoCommand->add_flag("--no-history", u->write.noHistory, kNoHistoryHelp);
    undoCommand->add_flag("--force", u->write.force, kForceHelp);
    undoCommand->footer("Exit status: 0 done, 1 nothing to undo, 2 refused (the image no longer "
                        "holds what the step wrote, or the file was refused).");
    commands.add(undoCommand, [u](std::ostream& out, std::ostream& err) {
        return undo(u->image, u->write, out, err);
    });
    const auto r = std::make_shared<Step>();
    CLI::App* redoCommand = app.add_subcommand("redo", "does the latest undone step again");
    redoCommand->add_option("IMAGE", r->image, "the image")->required();
    redoCommand->add_flag("--no-history", r->write.noHistory, kNoHistoryHelp);
    redoCommand->add_flag("--force", r->write.force, kForceHelp);
    redoCommand->footer("Exit status: 0 done, 1 nothing to redo, 2 refused.");
    commands.add(redoCommand, [r](std::ostream& out, std::ostream& err) {
        return redo(r->image, r->write, out, err);
    });

    struct Recover
    {
        std::string image;
        bool finish = false;
        bool rollBack = false;
        WriteOptions write;
    };
    const auto c = std::make_shared<Recover>();
    CLI::App* recoverCommand = app.add_subcommand(
        "recover", "finishes or rolls back a step the program was stopped in the middle of");
    recoverCommand->add_option("IMAGE", c->image, "the image")->required();
    CLI::Option* finishFlag = recoverCommand->add_flag(
        "--finish", c->finish, "write the step's new values into the records not yet written");
    CLI::Option* rollBackFlag = recoverCommand->add_flag(
        "--roll-back", c->rollBack, "put the old values back into the records already written");
    // CLI11 refuses a command line with both flags, so at most one of finish and rollBack is true
    // when the action runs.
    finishFlag->excludes(rollBackFlag);
    recoverCommand->add_flag("--no-history", c->write.noHistory, kNoHistoryHelp);
    recoverCommand->add_flag("--force", c->write.force, kForceHelp);
    recoverCommand->footer(
        "When the program is stopped in the middle of a step of many records (a crash, a kill, a "
        "power cut), some records hold the new values and the rest the old ones. Every other "
        "command refuses such an image until it is recovered. Either choice is a step of its own "
        "that can be undone; positions holding neither value (another program wrote there) are "
        "named and left as they are. Exit status: 0 done, 1 nothing to recover, 2 refused.");
    commands.add(recoverCommand, [c](std::ostream& out, std::ostream& err) {
        // Excluding each other does not make either flag required, so neither may be set. Without
        // this test that case would reach recover with finish false and roll the step back
        // unasked.
        if (!c->finish && !c->rollBack) {
            err << "tervik-cli: recover needs --finish or --roll-back.\n";
            return kExitRefused;
        }
        // Passing finish alone is enough: after the test above, false can only mean --roll-back.
        return recover(c->image, c->finish, c->write, out, err);
    });
}

} // namespace tervik::cli
