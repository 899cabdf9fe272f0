#pragma once

#include "core/image/rom_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervik::history {

// The bytes one step changed at one position.
struct Span
{
    RomPosition position{0};
    std::vector<Byte> before;
    std::vector<Byte> after;
};

// One step of the history: one apply, undo, redo, revert, import, finish, roll back.
struct Entry
{
    enum class State
    {
        Started,     // written ahead; the image write may or may not have happened
        Done,        // the image got every byte
        Dropped,     // settled at open: the image never got the bytes
        Unknown,     // settled at open: the image holds neither the bytes before nor after
        Interrupted, // settled at open: some positions got the new bytes, the rest kept the old
    };
    std::uint64_t id = 0;
    std::string time; // UTC, "2026-12-24T01:33:29Z"
    std::string what; // "apply", "undo", "redo", "revert", "import", "finish", "roll back", ...
    std::string table;
    std::vector<int> records;
    std::uint64_t target = 0; // undo, redo, finish, roll back: the step they act on
    std::vector<Span> spans;
    State state = State::Started;
    // Interrupted: how many of the step's records held all their new bytes when it was settled.
    int recordsWritten = 0;
    int recordsTotal = 0;
};

// What the history knows at one point of its file, so that an open starts there instead of
// reading every step before it.
struct Checkpoint
{
    std::uint64_t nextId = 1;
    std::vector<std::uint64_t> undo;        // steps in place, oldest first
    std::vector<std::uint64_t> redo;        // steps undone, most recently undone last
    std::vector<std::uint64_t> interrupted; // interrupted steps not yet finished or rolled back
};

// A checkpoint written as what changed since the one before it (a delta), so that a checkpoint
// costs what changed rather than the whole stacks: the earlier checkpoint's line (its offset in
// the file), how many ids of its undo and redo stacks stand as they were, and the ids after
// them (in Checkpoint::undo and ::redo of the line); the interrupted steps whole.
struct CheckpointDelta
{
    std::int64_t previous = -1; // -1: a whole checkpoint
    std::size_t undoKept = 0;
    std::size_t redoKept = 0;
};
// The state of the checkpoint a delta follows made the state the delta gives; false (and the
// state left unusable) when the delta cannot stand on it (it keeps more ids than it holds).
[[nodiscard]] bool applyDelta(Checkpoint& state, const CheckpointDelta& delta,
                              const Checkpoint& tails);

// One line of the history file, parsed. Every line ends in the CRC-32 of what stands before it:
//   B <id> <time> <what> <table> <records> <target> <count> <position>:<before>:<after> ... <crc>
//   D <id>   done            X <id>   dropped: the image never got it
//   U <id>   neither the bytes before nor after were in the image when it was settled
//   I <id> <written> <total>   interrupted: <written> of <total> records held the new bytes
//   K <next id> <undo> <redo> <interrupted>   a checkpoint: the state after every line before it
//   K <next id> @<offset> <kept>:<undo> <kept>:<redo> <interrupted>   the same as a delta over
//                                             the checkpoint line at <offset>
// Bytes are in hexadecimal, positions in decimal, "-" stands for an empty table or list, a
// "what" of two words is written with "_" ("roll_back"), and lists of ids as runs ("1-40,42").
struct Line
{
    enum class Kind
    {
        Begin,
        Mark,
        Checkpoint,
        Damaged, // a wrong CRC, or not a line of ours
    };
    Kind kind = Kind::Damaged;
    Entry entry;                 // Begin; for Mark, the id, the state and the counts
    Checkpoint checkpoint;       // Checkpoint (for a delta: the ids after the kept ones)
    CheckpointDelta delta;       // Checkpoint: whole, or over an earlier one
    std::uint64_t damagedId = 0; // Damaged: the step it seems to be about, 0 when it names none
};

[[nodiscard]] Line parseLine(std::string_view text); // without its line break
[[nodiscard]] std::string beginLine(const Entry& entry);
[[nodiscard]] std::string markLine(const Entry& entry); // the mark of entry's state
[[nodiscard]] std::string checkpointLine(const Checkpoint& checkpoint);
// The checkpoint now as a delta over an earlier one, whose line is at previous.
[[nodiscard]] std::string deltaCheckpointLine(const Checkpoint& now, const Checkpoint& before,
                                              std::int64_t previous);
// The line as it is written: the text, a space, its CRC-32 and a line break.
[[nodiscard]] std::string sealed(const std::string& text);
// The step a Begin line is about, read from its start only (no CRC check, no parse of the
// bytes), for searches; 0 when the text is not a Begin line.
[[nodiscard]] std::uint64_t beginId(std::string_view text);

// The longest line the program writes: a step's line holds each byte it changed twice (before and
// after) as two hexadecimal digits, with the positions of its runs, so a step that rewrites all
// 16 MiB of the largest image the program opens stays well under it. A longer line is no line of
// ours: it is read past without being held, and set aside.
inline constexpr std::int64_t kLongestLine = 96 * 1024 * 1024;

// Positioned reads of the history file, never more than a few blocks at once, so that reading
// the newest steps of a long history costs what reading a short one does.
class LineReader
{
public:
    explicit LineReader(int descriptor) : m_descriptor(descriptor) {}

    // The file's length now.
    [[nodiscard]] std::int64_t size() const;
    // Reads [from, to).
    [[nodiscard]] bool read(std::int64_t from, std::int64_t to, std::string& bytes) const;
    // The start of the first line at or after offset.
    [[nodiscard]] std::int64_t lineStartAtOrAfter(std::int64_t offset) const;
    // The end of the last whole line: after the file's last line break.
    [[nodiscard]] std::int64_t wholeEnd() const;
    [[nodiscard]] int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The whole lines of the file from a line start onwards, each without its break, a block read
// at a time.
// The whole lines of the file from a line start onwards, each without its break, a block read
// at a time; each byte is read and searched once, however long its line.
class ForwardLines
{
public:
    ForwardLines(const LineReader& reader, std::int64_t from);
    // The next line and its start; false at the end of the whole lines. A line longer than
    // kLongestLine comes back empty, with overlong() true.
    bool next(std::string& text, std::int64_t& start);
    // The offset after the line last returned.
    [[nodiscard]] std::int64_t position() const { return m_start + std::int64_t(m_used); }
    [[nodiscard]] bool overlong() const { return m_overlong; }

private:
    const LineReader& m_reader;
    std::int64_t m_size;
    std::int64_t m_start; // the file offset of m_block[0]
    std::string m_block;
    std::size_t m_used = 0;     // bytes of m_block already returned
    std::size_t m_searched = 0; // bytes of m_block searched for a break
    bool m_overlong = false;
};

// The whole lines of the file before an offset (a line start), newest first, a block at a time.
class BackwardLines
{
public:
    BackwardLines(const LineReader& reader, std::int64_t end);
    // The line before the one last returned, and its start; false at the start of the file. A
    // line longer than kLongestLine comes back empty, with overlong() true and its length in
    // length(). Each byte is read and searched once, however long its line.
    bool previous(std::string& text, std::int64_t& start);
    [[nodiscard]] bool overlong() const { return m_overlong; }
    // The length of the line last returned, without its break.
    [[nodiscard]] std::int64_t length() const { return m_length; }

private:
    const LineReader& m_reader;
    std::int64_t m_end;   // where the line last returned started: the wanted line's break is before
    std::int64_t m_start; // the file offset of m_block[0]
    std::string m_block;  // the file from m_start up to m_end
    bool m_overlong = false;
    std::int64_t m_length = 0;
};

// Formats "1-40,42" and reads it back; false when the text is not such a list.
[[nodiscard]] std::string idRuns(const std::vector<std::uint64_t>& ids);
[[nodiscard]] bool parseIdRuns(std::string_view text, std::vector<std::uint64_t>& ids);

} // namespace tervik::history
