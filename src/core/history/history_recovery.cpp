// ImageHistory: a step left started settled by the image's bytes at an open, and a step cut
// short finished or rolled back.
#include "core/history/image_history.h"
#include "core/history/image_history_parts.h"

namespace tervik::history {

using namespace detail;

std::string Recovery::summary() const
{
    std::string text = "The " + step.what + " of " +
                       plural(step.records.size(), "record", "records") + " into " +
                       tableWords(step.table) + " (step " + std::to_string(step.id) + ", written " +
                       step.time + ") was interrupted: " + std::to_string(recordsWritten) + " of " +
                       plural(static_cast<std::size_t>(recordsTotal), "record", "records") +
                       " were written, the rest hold their old values.";
    if (!foreign.empty()) {
        std::string names;
        for (const std::string& f : foreign)
            names += (names.empty() ? "" : "; ") + f;
        text += " These hold neither the old nor the new values (another program wrote there) "
                "and are left as they are: " +
                names + ".";
    }
    return text;
}

// A step left started is settled by the image's bytes: done when the image holds all its new
// bytes, dropped when it holds all the old ones, interrupted when some of each (it is then
// offered to be finished or rolled back), and unknown when another program wrote there.
void ImageHistory::settle(const RomFile& rom, Entry& e, std::vector<std::string>& notices)
{
    const Tally t = tally(rom, e);
    if (t.oldBytes == 0 && t.foreignBytes == 0) {
        e.state = Entry::State::Done;
    } else if (t.newBytes == 0 && t.foreignBytes == 0) {
        e.state = Entry::State::Dropped;
    } else if (t.newBytes > 0 && t.oldBytes > 0) {
        e.state = Entry::State::Interrupted;
        e.recordsWritten = t.recordsWritten;
        e.recordsTotal = t.recordsTotal;
    } else {
        e.state = Entry::State::Unknown;
        std::string where;
        for (const std::string& f : t.foreign)
            where += (where.empty() ? "" : "; ") + f;
        notices.push_back("The last write before the program stopped (the " + e.what + " of " +
                          plural(e.records.size(), "record", "records") + " into " +
                          tableWords(e.table) +
                          ") may not have been finished, and these hold neither its old nor its "
                          "new values (another program wrote there): " +
                          where + ". Check them; nothing was written.");
    }
    if (isOn() && m_canAppend)
        (void)append(markLine(e)); // when it cannot be written, settled again at the next open
}

void ImageHistory::settleStarted(RomFile& rom, std::vector<std::string>& notices)
{
    // The entries after the checkpoint, in the order of their ids (a mark that had to be written
    // again after a damaged one stands later in the file than the steps after its own).
    for (auto& [id, e] : m_cache) {
        if (e.state == Entry::State::Started)
            settle(rom, e, notices);
        applyToStacks(e);
    }
}

void ImageHistory::findRecovery(const RomFile& rom)
{
    m_recovery.reset();
    for (auto it = m_state.interrupted.rbegin(); it != m_state.interrupted.rend(); ++it) {
        const Entry* step = find(*it);
        if (!step)
            continue;
        const Tally t = tally(rom, *step);
        if (t.newBytes == 0 || t.oldBytes == 0)
            continue; // no longer a mix: nothing left to finish or roll back
        m_recovery = Recovery{*step, t.recordsWritten, t.recordsTotal, t.foreign};
        return;
    }
}

RomStatus ImageHistory::resolve(RomFile& rom, bool finishing)
{
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return still;
    if (!m_recovery)
        return RomStatus::failure("no step was interrupted");
    const Entry& step = m_recovery->step;
    Entry entry;
    entry.what = finishing ? "finish" : "roll back";
    entry.table = step.table;
    entry.records = step.records;
    entry.target = step.id;
    for (const Span& s : step.spans) {
        std::vector<Byte> now(s.after.size());
        if (RomStatus status = rom.read(s.position, now); !status.ok())
            return status;
        // Only the positions holding the step's other end: what another program wrote stays.
        std::vector<Byte> wanted = now;
        for (std::size_t k = 0; k < now.size(); ++k) {
            if (finishing && now[k] == s.before[k])
                wanted[k] = s.after[k];
            else if (!finishing && now[k] == s.after[k])
                wanted[k] = s.before[k];
        }
        addChangedRuns(s.position, now, wanted, entry.spans);
    }
    RomStatus status =
        entry.spans.empty() ? RomStatus::success() : writeEntry(rom, std::move(entry));
    if (status.ok())
        findRecovery(rom);
    return status;
}

RomStatus ImageHistory::finish(RomFile& rom)
{
    return resolve(rom, true);
}

RomStatus ImageHistory::rollBack(RomFile& rom)
{
    return resolve(rom, false);
}

} // namespace tervik::history
