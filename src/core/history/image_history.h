#pragma once

#include "core/history/history_file.h"
#include "core/image/rom_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tervik::history {

// Where a test stops the process in the middle of a write, to prove that every stop is settled.
enum class StopPoint
{
    None,
    AfterBegin,      // the entry is on disk, marked started; the image not yet written
    AfterImageWrite, // the image holds the new bytes; the entry is not marked done
    InsideEntry,     // half of the entry's line is on disk
    AfterSpanWrite,  // the count-th run of the step's bytes is in the image, the rest not yet
};
// The process ends with _exit(kStopExitCode) at that point of the next write.
void setStopPoint(StopPoint point, int count = 1);
inline constexpr int kStopExitCode = 77;
// Whether each line and each image write is flushed to the disk before the next; on unless a
// benchmark builds a long history and has no use for the flushes.
void setFlushing(bool on);

// A step that was cut short (the program stopped in the middle of writing its records): some
// positions hold its new bytes, the rest still the old ones. It can be finished or rolled back.
struct Recovery
{
    Entry step;
    int recordsWritten = 0; // of recordsTotal, the records holding all their new bytes
    int recordsTotal = 0;
    // Fields holding neither the old nor the new bytes ("Enemies 5, hp"): another program wrote
    // there; finishing and rolling back leave them as they are.
    std::vector<std::string> foreign;
    // "The import of 230 records into Enemies (step 12 of 2026-12-24T01:33:29Z) was
    // interrupted: 104 of 230 records were written, the rest hold their old values."
    [[nodiscard]] std::string summary() const;
};

// A step's state in the listings: empty for a step that was done, "interrupted: 104 of 230
// records written" for one cut short.
[[nodiscard]] std::string stateText(const Entry& entry);

// Keeps every write of the program undoable, across restarts, in an append-only file beside the
// image (<image>.tervik-history). Each write is written ahead: (1) the entry, marked started, is
// appended and flushed; (2) the image bytes are written and flushed; (3) the entry is marked
// done and flushed. Each line carries a CRC-32, so a damaged line or a torn tail is never
// trusted. Every so many steps a checkpoint line records the undo and redo stacks, so that an
// open reads the lines after the last checkpoint only, however long the history.
class ImageHistory : public WriteJournal
{
public:
    enum class Mode
    {
        ReadWrite, // the editor's: settles and mends the file, and writes steps
        ReadOnly,  // for looking: the file is never written
    };

    // The history of the image open in rom. Reads the history file when there is one, sets
    // damaged lines and a torn tail aside (notices say so) and settles an entry left started by
    // the image's bytes. A history that cannot be written is off, and says why; one that is a
    // symbolic link or not a regular file is neither read nor written.
    [[nodiscard]] static std::unique_ptr<ImageHistory>
    open(RomFile& rom, std::vector<std::string>& notices, Mode mode = Mode::ReadWrite);

    [[nodiscard]] static std::string historyPath(const std::string& imagePath);

    [[nodiscard]] bool isOn() const { return m_offReason.empty(); }
    // "the history hack.smc.tervik-history cannot be written: Permission denied"
    [[nodiscard]] const std::string& offReason() const { return m_offReason; }
    // With the history off, whether a step is still written to the image (without undo); when
    // not, it is refused with offReason(). Off by default.
    void setWritesWithoutHistory(bool allowed) { m_writesWithout = allowed; }

    // A new step (apply, import, ...): drops the steps that could be redone.
    RomStatus commit(RomFile& rom, const WriteSet& set) override;

    // The step Undo would take back, and the one Redo would do again; null when none.
    [[nodiscard]] const Entry* undoable() const;
    [[nodiscard]] const Entry* redoable() const;
    // Undo and redo, each a new entry of its own. Refused, writing nothing, when the image no
    // longer holds the bytes the step left (or, for redo, the bytes before it).
    RomStatus undo(RomFile& rom);
    RomStatus redo(RomFile& rom);
    // Undoes the step with this id and every later one still in place, as one new step; refused
    // whole when any of them cannot be undone.
    RomStatus revertTo(RomFile& rom, std::uint64_t id);
    // What revertTo would write, checked as it checks it, with the records its bytes change (not
    // those of the steps whose changes cancel out); nothing is written. A step without spans when
    // the image holds the old bytes already.
    struct RevertPlan
    {
        RomStatus status = RomStatus::success();
        Entry step;
    };
    [[nodiscard]] RevertPlan planRevert(const RomFile& rom, std::uint64_t id) const;

    // The newest step cut short whose positions still hold a mix of its old and new bytes; null
    // when there is none. Nothing else should be written before it is finished or rolled back.
    [[nodiscard]] const Recovery* pendingRecovery() const
    {
        return m_recovery ? &*m_recovery : nullptr;
    }
    // Writes the new bytes into the positions that still hold the old ones, or the old bytes
    // back where the new ones were written; each a step of its own.
    RomStatus finish(RomFile& rom);
    RomStatus rollBack(RomFile& rom);

    // The entry with this id, or null.
    [[nodiscard]] const Entry* find(std::uint64_t id) const;
    // Every entry, oldest first, whatever its state. Reads the whole file.
    [[nodiscard]] std::vector<Entry> readAll() const;
    // Whether the image still holds the bytes this entry wrote (for a step cut short: each
    // position its old or its new bytes).
    [[nodiscard]] bool isInPlace(const RomFile& rom, const Entry& entry) const;
    // The step written last by this object, also while the history is off; null when the last
    // commit found the image holding its bytes already.
    [[nodiscard]] const Entry* lastWritten() const
    {
        return m_lastWritten ? &*m_lastWritten : nullptr;
    }

    ~ImageHistory() override;
    ImageHistory(const ImageHistory&) = delete;
    ImageHistory& operator=(const ImageHistory&) = delete;

private:
    friend class StepReader;
    ImageHistory(std::string path, Mode mode);
    void load(RomFile& rom, std::vector<std::string>& notices);
    void settleStarted(RomFile& rom, std::vector<std::string>& notices);
    void settle(const RomFile& rom, Entry& entry, std::vector<std::string>& notices);
    void findRecovery(const RomFile& rom);
    void applyToStacks(const Entry& entry);
    RomStatus append(const std::string& text);
    RomStatus openForAppend();
    void maybeCheckpoint();
    RomStatus writeEntry(RomFile& rom, Entry entry);
    RomStatus resolve(RomFile& rom, bool finish);
    [[nodiscard]] std::int64_t searchStart(std::uint64_t id) const;
    [[nodiscard]] std::vector<Entry> loadSteps(const std::vector<std::uint64_t>& ids) const;
    [[nodiscard]] std::string refusal(RomPosition position, const Entry& step,
                                      const std::string& verb) const;
    void turnOff(const std::string& reason) { m_offReason = reason; }

    std::string m_path;
    Mode m_mode;
    std::string m_offReason;
    bool m_writesWithout = false;
    int m_descriptor = -1; // read and append; read only while the history is off
    bool m_canAppend = false;
    Checkpoint m_state;        // the stacks and the next id, as of every line read or written
    int m_sinceCheckpoint = 0; // steps written after the last checkpoint
    // The last checkpoint of the file, which the next one may be written as a delta over: its
    // state, its line's offset (-1: none known), the size of the whole checkpoint its chain of
    // deltas stands on, what those deltas took, and how many there are.
    struct LastCheckpoint
    {
        Checkpoint state;
        std::int64_t offset = -1;
        std::size_t wholeSize = 0;
        std::size_t deltaBytes = 0;
        int chain = 0;
    };
    LastCheckpoint m_lastCheckpoint;
    // The checkpoint a line at offset gives, its deltas followed back to a whole one; none when
    // a line of the chain is missing, damaged or does not fit.
    [[nodiscard]] std::optional<LastCheckpoint> resolveCheckpoint(const LineReader& reader,
                                                                  Line line, std::int64_t offset,
                                                                  std::size_t size) const;
    // Entries read so far: those after the last checkpoint, and any looked up since.
    mutable std::map<std::uint64_t, Entry> m_cache;
    std::optional<Recovery> m_recovery;
    std::optional<Entry> m_lastWritten;
};

// Reads the steps of a history newest first, a few at a time, so that a listing of a long
// history costs what its first rows cost. Lists the steps that changed the image: done,
// interrupted, unknown.
class StepReader
{
public:
    explicit StepReader(const ImageHistory& history);
    ~StepReader();
    StepReader(const StepReader&) = delete;
    StepReader& operator=(const StepReader&) = delete;
    // The next older step; false at the start of the history.
    bool next(Entry& entry);

private:
    const ImageHistory& m_history;
    std::unique_ptr<LineReader> m_reader;
    std::unique_ptr<BackwardLines> m_lines; // the lines still to read end where these start
    std::map<std::uint64_t, Entry> m_marks; // marks read whose entry is still to come
};

// Where a position lies in the tables: "Enemies 1, hp" as words for a refusal.
[[nodiscard]] std::string describePosition(RomPosition position);

} // namespace tervik::history
