#pragma once

#include "core/image/rom_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tervik::history {

// The bytes one step changed at one position.
struct Span
{
    RomPosition position{0};
    std::vector<Byte> before;
    std::vector<Byte> after;
};

// One step of the history: one apply, undo, redo, revert, import.
struct Entry
{
    enum class State
    {
        Started, // written ahead; the image write may or may not have happened
        Done,
        Dropped, // settled at open: the image never got the bytes
        Unknown, // settled at open: the image holds neither the bytes before nor after
    };
    std::uint64_t id = 0;
    std::string time; // UTC, "2026-12-24T01:33:29Z"
    std::string what; // "apply", "undo", "redo", "revert", "import", ...
    std::string table;
    std::vector<int> records;
    std::uint64_t target = 0; // undo and redo: the step they take back or do again
    std::vector<Span> spans;
    State state = State::Started;
};

// Where a test stops the process in the middle of a write, to prove that every stop is settled.
enum class StopPoint
{
    None,
    AfterBegin,      // the entry is on disk, marked started; the image not yet written
    AfterImageWrite, // the image holds the new bytes; the entry is not marked done
    InsideEntry,     // half of the entry's line is on disk
};
// The process ends with _exit(kStopExitCode) at that point of the next write.
void setStopPoint(StopPoint point);
inline constexpr int kStopExitCode = 77;

// Keeps every write of the program undoable, across restarts, in an append-only file beside the
// image (<image>.tervik-history). Each write is written ahead: (1) the entry, marked started, is
// appended and flushed; (2) the image bytes are written and flushed; (3) the entry is marked
// done and flushed. Each line carries a CRC-32, so a torn or foreign tail is never trusted.
class ImageHistory : public WriteJournal
{
public:
    // The history of the image open in rom. Reads the history file when there is one, sets a
    // torn or foreign tail aside (notices say so) and settles an entry left started by the
    // image's bytes. A history that cannot be read or written is off, and says why.
    [[nodiscard]] static std::unique_ptr<ImageHistory> open(RomFile& rom,
                                                            std::vector<std::string>& notices);

    [[nodiscard]] static std::string historyPath(const std::string& imagePath);

    [[nodiscard]] bool isOn() const { return m_offReason.empty(); }
    [[nodiscard]] const std::string& offReason() const { return m_offReason; }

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

    // Every entry, oldest first.
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    [[nodiscard]] const Entry* find(std::uint64_t id) const;
    // Whether the image still holds the bytes this entry wrote.
    [[nodiscard]] bool isInPlace(const RomFile& rom, const Entry& entry) const;
    // The step written last by this object, also while the history is off; null when the last
    // commit found the image holding its bytes already.
    [[nodiscard]] const Entry* lastWritten() const
    {
        return m_lastWritten ? &*m_lastWritten : nullptr;
    }

private:
    ImageHistory(std::string path, std::string offReason);
    void rebuildStacks();
    RomStatus append(const std::string& line);
    RomStatus writeEntry(RomFile& rom, Entry entry);
    void turnOff(const std::string& reason);

    std::string m_path;
    std::string m_offReason;
    int m_descriptor = -1;
    std::vector<Entry> m_entries;
    std::vector<std::uint64_t> m_undo; // steps in place, oldest first
    std::vector<std::uint64_t> m_redo; // steps undone, most recently undone last
    std::uint64_t m_nextId = 1;
    std::optional<Entry> m_lastWritten;

public:
    ~ImageHistory() override;
    ImageHistory(const ImageHistory&) = delete;
    ImageHistory& operator=(const ImageHistory&) = delete;
};

// Where a position lies in the tables: "enemies 1 hp" as words for a refusal.
[[nodiscard]] std::string describePosition(RomPosition position);

} // namespace tervik::history
