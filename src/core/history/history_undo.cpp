// ImageHistory: the undo and redo stacks, undo, redo, and revert to before a step.
#include "core/history/image_history.h"
#include "core/history/image_history_parts.h"

#include "core/encounters/encounter_changes.h"
#include "core/tables/field.h"

#include <algorithm>
#include <set>

namespace tervik::history {

using namespace detail;

// The undo and redo stacks as one settled entry leaves them.
void ImageHistory::applyToStacks(const Entry& e)
{
    // An open replays the entries after the checkpoint through here in id order, and writeEntry
    // passes a new one once it is settled, so both must reach the same stacks from the same
    // entries.
    auto& undo = m_state.undo;
    auto& redo = m_state.redo;
    if (e.state == Entry::State::Interrupted) {
        // What it wrote stays undoable, and it waits to be finished or rolled back.
        undo.push_back(e.id);
        // A new step makes the undone ones unreachable. This holds for an interrupted undo or redo
        // too: it goes on the stack as a step of its own and its target stays where it was.
        redo.clear();
        m_state.interrupted.push_back(e.id);
        return;
    }
    // A dropped step left the image as it was, and an unknown one has no bytes to undo from, so
    // neither moves the stacks.
    if (e.state != Entry::State::Done)
        return;
    // An undo never goes on a stack itself; its target moves across. With undo [4, 5], step 6
    // undoing 5 leaves undo [4] and redo [5], and step 7 redoing 5 gives [4, 5] back. A target
    // that is not on top changes nothing.
    if (e.what == "undo") {
        if (!undo.empty() && undo.back() == e.target) {
            undo.pop_back();
            redo.push_back(e.target);
        }
    } else if (e.what == "redo") {
        if (!redo.empty() && redo.back() == e.target) {
            redo.pop_back();
            undo.push_back(e.target);
        }
    } else {
        undo.push_back(e.id);
        redo.clear();
        // The finish or roll back is now on the undo stack above its target, which only stops
        // waiting to be resolved.
        if (e.what == "finish" || e.what == "roll back")
            std::erase(m_state.interrupted, e.target);
    }
}

// Null both for an empty stack and for a step that cannot be read; undo() tells them apart by the
// stack. The pointer is into m_cache, which a checkpoint clears, so copy what is needed before
// writing.
const Entry* ImageHistory::undoable() const
{
    return m_state.undo.empty() ? nullptr : find(m_state.undo.back());
}

const Entry* ImageHistory::redoable() const
{
    return m_state.redo.empty() ? nullptr : find(m_state.redo.back());
}

bool ImageHistory::isInPlace(const RomFile& rom, const Entry& entry) const
{
    // An undo planned and thrown away: the step is in place when every byte of its spans could be
    // undone now.
    std::vector<Span> ignored;
    RomPosition refused{0};
    return planTowards(rom, entry, false, ignored, refused);
}

std::string ImageHistory::refusal(RomPosition position, const Entry& step,
                                  const std::string& verb) const
{
    // A later step the program never finished that wrote there explains the bytes better than
    // another program does.
    StepReader reader(*this);
    Entry later;
    // The reader gives the newest step first, so the search ends at the first id not above the
    // step's own.
    while (reader.next(later) && later.id > step.id) {
        if (later.state != Entry::State::Interrupted && later.state != Entry::State::Unknown)
            continue;
        for (const Span& s : later.spans) {
            // A span at 100 with 4 bytes covers 100 to 103. The first test is needed because a
            // position before the span gives a negative difference, which would pass the second.
            if (!(position < s.position) &&
                position - s.position < static_cast<std::int32_t>(s.after.size())) {
                return describePosition(position) + " holds what an interrupted " + later.what +
                       " (step " + std::to_string(later.id) + " of " + later.time +
                       ") left there, not what that " + step.what +
                       " wrote: the program stopped before that " + later.what +
                       " was finished, so nothing was " + verb;
            }
        }
    }
    // A redo expects the step's old bytes, which the undo put back; an undo expects its new ones.
    return describePosition(position) + " no longer holds what " +
           (verb == "redone" ? std::string("the undo left there")
                             : "that " + step.what + " wrote") +
           " (another program or a copy put something else there), so nothing was " + verb;
}

RomStatus ImageHistory::undo(RomFile& rom)
{
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return still;
    const Entry* step = undoable();
    if (!step)
        return RomStatus::failure(m_state.undo.empty() ? "there is nothing to undo"
                                                       : "the step to undo cannot be read");
    // Every byte is checked before any is written, so a refusal leaves the image untouched.
    Entry entry;
    RomPosition refused{0};
    if (!planTowards(rom, *step, false, entry.spans, refused))
        return RomStatus::failure(refusal(refused, *step, "undone"));
    entry.what = "undo";
    entry.table = step->table;
    entry.records = step->records;
    entry.target = step->id;
    // Written even when no byte has to change, since it is the settled entry that moves the step
    // to the redo stack.
    return writeEntry(rom, std::move(entry));
}

RomStatus ImageHistory::redo(RomFile& rom)
{
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return still;
    const Entry* step = redoable();
    if (!step)
        return RomStatus::failure(m_state.redo.empty() ? "there is nothing to redo"
                                                       : "the step to redo cannot be read");
    Entry entry;
    RomPosition refused{0};
    if (!planTowards(rom, *step, true, entry.spans, refused))
        return RomStatus::failure(refusal(refused, *step, "redone"));
    entry.what = "redo";
    entry.table = step->table;
    entry.records = step->records;
    entry.target = step->id;
    return writeEntry(rom, std::move(entry));
}

ImageHistory::RevertPlan ImageHistory::planRevert(const RomFile& rom, std::uint64_t id) const
{
    RevertPlan plan;
    const auto refuse = [&plan](RomStatus status) {
        plan.status = std::move(status);
        return plan;
    };
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return refuse(still);
    const auto from = std::find(m_state.undo.begin(), m_state.undo.end(), id);
    if (from == m_state.undo.end())
        return refuse(RomStatus::failure("that step is not in place, so it cannot be reverted"));
    // The step and all those above it, oldest first: reverting 3 in [1, 3, 4, 7] takes 3, 4 and 7.
    const std::vector<std::uint64_t> ids(from, m_state.undo.end());
    const std::vector<Entry> steps = loadSteps(ids);
    // loadSteps gives an empty list when any one step is missing, and ids holds at least the step
    // asked for.
    if (steps.size() != ids.size())
        return refuse(RomStatus::failure("a step to revert cannot be read from the history"));

    // One read of every position they touch; the steps are undone on that copy, newest first,
    // each checked against what the later ones left, so that each position ends with the byte
    // before the oldest step that wrote it.
    RomPosition first{INT32_MAX};
    RomPosition last{0};
    for (const Entry& step : steps) {
        for (const Span& s : step.spans) {
            first = std::min(first, s.position);
            last = std::max(last, s.position + static_cast<std::int32_t>(s.after.size()));
        }
    }
    // Without spans, last stays below first, and the maximum keeps the size from going negative.
    std::vector<Byte> image(static_cast<std::size_t>(std::max(last - first, 0)));
    if (RomStatus status = rom.read(first, image); !status.ok())
        return refuse(status);
    std::vector<Byte> reverted = image;
    // If step 3 made a byte 10 into 20 and step 4 made it 30, step 4 must find 30 and leaves 20,
    // which is what step 3 must find before it leaves 10.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        // An interrupted step may have left any of its bytes at the old value, so either value is
        // accepted.
        const bool eitherEnd = step->state == Entry::State::Interrupted;
        for (const Span& s : step->spans) {
            const auto base = static_cast<std::size_t>(s.position - first);
            for (std::size_t k = 0; k < s.after.size(); ++k) {
                Byte& now = reverted[base + k];
                if (now != s.after[k] && !(eitherEnd && now == s.before[k])) {
                    return refuse(RomStatus::failure(
                        describePosition(s.position + static_cast<std::int32_t>(k)) +
                        " no longer holds what step " + std::to_string(step->id) +
                        " wrote, so nothing was reverted"));
                }
                now = s.before[k];
            }
        }
    }
    Entry& entry = plan.step;
    entry.what = "revert";
    entry.target = id;
    // Compared with the image as read, so changes that cancel out across the steps leave no span.
    addChangedRuns(first, image, reverted, entry.spans);
    // The records its bytes change, by table; the steps' own records where they are of the
    // encounter data, which no table holds.
    std::set<std::string> tablesTouched;
    std::set<int> records;
    for (const Entry& step : steps) {
        if (encounters::isSetKey(step.table)) {
            tablesTouched.insert(step.table);
            records.insert(step.records.begin(), step.records.end());
        }
    }
    for (const Span& s : entry.spans) {
        for (std::size_t k = 0; k < s.after.size(); ++k) {
            // A run can hold unchanged bytes between two changes; they must not name a record that
            // stays the same.
            if (s.before[k] == s.after[k])
                continue;
            const RomPosition at = s.position + static_cast<std::int32_t>(k);
            for (const tables::TableDescription* table : tables::allTables()) {
                const std::int32_t offset = at - table->firstRecord;
                if (offset < 0 || offset >= table->recordSize * table->count)
                    continue;
                tablesTouched.insert(table->key);
                // With records of 36 bytes numbered from 1, offset 80 is in the third: 1 + 80 / 36
                // = 3.
                records.insert(table->firstNumber + offset / table->recordSize);
                break;
            }
        }
    }
    // An empty key stands for several tables, and tableWords words it so.
    entry.table = tablesTouched.size() == 1 ? *tablesTouched.begin() : std::string();
    entry.records.assign(records.begin(), records.end());
    return plan;
}

RomStatus ImageHistory::revertTo(RomFile& rom, std::uint64_t id)
{
    RevertPlan plan = planRevert(rom, id);
    if (!plan.status.ok())
        return plan.status;
    // Nothing to change means no entry, and the stacks stay as they are.
    if (plan.step.spans.empty())
        return RomStatus::success();
    plan.step.target = 0; // a revert, like an apply, is a step of its own
    // The steps taken back stay on the undo stack under the revert: [1, 3, 4, 7] becomes [1, 3, 4,
    // 7, 8], and undoing 8 restores what they had written.
    return writeEntry(rom, std::move(plan.step));
}

} // namespace tervik::history
