// tervik-cli history, undo, redo and recover: the image's history from the command line.
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/history/step_words.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tervik::cli {

namespace {

// "Undone: Enemies 1 Insane Cultist, 2 fields: hp 120 -> 94; exp 3 -> 1"
void tellStep(const char* done, history::ImageHistory& h, const RomFile& rom, std::ostream& out)
{
    const history::StepWords words =
        history::describeStep(*h.lastWritten(), rom, history::currentNames(rom));
    // One line: the first ten fields, then how many more.
    out << done << words.subject() << ", " << words.fieldChanges.size()
        << (words.fieldChanges.size() == 1 ? " field" : " fields")
        << (words.fieldChanges.empty() ? "" : ": " + words.summary()) << "\n";
}

int undoOrRedo(const std::string& imagePath, bool forward, const WriteOptions& w, std::ostream& out,
               std::ostream& err)
{
    auto image = openImage(imagePath, Use{true, w.noHistory, false, w.force}, err);
    if (!image)
        return kExitRefused;
    history::ImageHistory& h = *image->history;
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
    tellStep(forward ? "Redone: " : "Undone: ", h, *image->rom, out);
    return kExitSame;
}

} // namespace

int history(const std::string& imagePath, bool json, std::ostream& out, std::ostream& err)
{
    // Only read: a step cut short is listed with its state, and said.
    auto image = openToRead(imagePath, err);
    if (!image)
        return kExitRefused;
    const tables::NameLists names = history::currentNames(*image->rom);
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    // Newest first, read a step at a time: a long history prints its first lines at once.
    history::StepReader reader(*image->history);
    history::HistoryView view(*image->rom); // each step in the bytes it found and left
    history::Entry step;
    bool any = false;
    while (out && reader.next(step)) {
        any = true;
        const history::StepWords words = history::describeStep(step, view, names);
        view.stepBack(step);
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

int recover(const std::string& imagePath, bool finish, const WriteOptions& w, std::ostream& out,
            std::ostream& err)
{
    auto image = openImage(imagePath, Use{true, w.noHistory, true, w.force}, err);
    if (!image)
        return kExitRefused;
    history::ImageHistory& h = *image->history;
    const history::Recovery* recovery = h.pendingRecovery();
    if (!recovery) {
        out << "Nothing to recover: no step was interrupted.\n";
        return kExitDiffers;
    }
    out << recovery->summary() << "\n";
    const RomStatus status = finish ? h.finish(*image->rom) : h.rollBack(*image->rom);
    if (!status.ok()) {
        err << "tervik-cli: could not write " << imagePath << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    tellStep(finish ? "Finished: " : "Rolled back: ", h, *image->rom, out);
    return kExitSame;
}

} // namespace tervik::cli
