#include "core/history/history_file.h"

#include "core/codec/field_input.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

namespace tervik::history {

namespace {

// Lines are read a block at a time; a longer line takes more blocks.
constexpr std::int64_t kBlock = 16 * 1024;

// Eight lower-case digits with leading zeros. parseLine compares the text and not the number, so
// case and padding are part of the format.
std::string crcText(std::string_view text)
{
    const uLong crc =
        ::crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFu));
    return buffer;
}

std::string hexOf(const std::vector<Byte>& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const Byte b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// An odd length or a character that is no hex digit is refused, and bytes may then be partly
// filled. Empty text gives no bytes and succeeds.
bool bytesOf(std::string_view text, std::vector<Byte>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.resize(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<Byte>(high * 16 + low);
    }
    return true;
}

// The whole text must be the number: empty text, "12x", a leading space and a value too large for
// Number all fail.
template <typename Number> bool numberOf(std::string_view text, Number& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Two spaces in a row give an empty part between them, which upsets the counts the parsers check;
// a single space at the end adds no part. The parts are views into text and live no longer than it
// does.
std::vector<std::string_view> splitSpaces(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto space = text.find(' ');
        parts.push_back(text.substr(0, space));
        if (space == std::string_view::npos)
            break;
        text.remove_prefix(space + 1);
    }
    return parts;
}

// Keeps a description of several words in one field; textOf turns the underscores back into
// spaces.
std::string wordOf(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

std::string textOf(std::string_view word)
{
    std::string text(word);
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// Reads what beginLine writes: B, id, time, what, table, records, target, count, then one part for
// each span. A "-" stands for no table or no records. Id 0 is refused, as beginId returns it for
// no id. After a false result e may be half filled.
bool parseBegin(const std::vector<std::string_view>& parts, Entry& e)
{
    if (parts.size() < 8 || !numberOf(parts[1], e.id) || e.id == 0 || !numberOf(parts[6], e.target))
        return false;
    e.time = std::string(parts[2]);
    e.what = textOf(parts[3]);
    e.table = parts[4] == "-" ? std::string() : std::string(parts[4]);
    if (parts[5] != "-") {
        std::string_view list = parts[5];
        while (!list.empty()) {
            const auto comma = list.find(',');
            int record = 0;
            if (!numberOf(list.substr(0, comma), record))
                return false;
            e.records.push_back(record);
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
    }
    std::size_t count = 0;
    // The count must match the parts really there. Checked before reserve, it keeps a wrong number
    // from asking for a huge amount of memory.
    if (!numberOf(parts[7], count) || parts.size() != 8 + count)
        return false;
    e.spans.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A span such as 1024:00FF:0102 puts position 1024 with the bytes 00 FF before and 01 02
        // after. Both sides must be equally long.
        const std::string_view span = parts[8 + i];
        const auto first = span.find(':');
        const auto second = span.find(':', first + 1);
        std::int32_t position = 0;
        Span s;
        if (first == std::string_view::npos || second == std::string_view::npos ||
            !numberOf(span.substr(0, first), position) ||
            !bytesOf(span.substr(first + 1, second - first - 1), s.before) ||
            !bytesOf(span.substr(second + 1), s.after) || s.before.size() != s.after.size())
            return false;
        s.position = RomPosition(position);
        e.spans.push_back(std::move(s));
    }
    return true;
}

// The number of parts must be exact: "D 7" is a mark, "D 7 1" is not, and "I 7 2 5" says that 2 of
// 5 records of step 7 were written. The state is set before that test, so e means something only
// when the result is true.
bool parseMark(const std::vector<std::string_view>& parts, Entry& e)
{
    if (parts[0].size() != 1 || parts.size() < 2 || !numberOf(parts[1], e.id))
        return false;
    switch (parts[0][0]) {
    case 'D':
        e.state = Entry::State::Done;
        return parts.size() == 2;
    case 'X':
        e.state = Entry::State::Dropped;
        return parts.size() == 2;
    case 'U':
        e.state = Entry::State::Unknown;
        return parts.size() == 2;
    case 'I':
        e.state = Entry::State::Interrupted;
        return parts.size() == 4 && numberOf(parts[2], e.recordsWritten) &&
               numberOf(parts[3], e.recordsTotal);
    default:
        return false;
    }
}

// "<kept>:<ids>" of a delta checkpoint.
bool parseKept(std::string_view text, std::size_t& kept, std::vector<std::uint64_t>& ids)
{
    const auto colon = text.find(':');
    return colon != std::string_view::npos && numberOf(text.substr(0, colon), kept) &&
           parseIdRuns(text.substr(colon + 1), ids);
}

// Tells two forms apart. Five parts hold the full lists. Six parts with an @ in the third hold a
// delta, and then c.undo and c.redo are just the tails to be put in place by applyDelta, while
// c.interrupted is complete in both forms.
bool parseCheckpoint(const std::vector<std::string_view>& parts, Checkpoint& c,
                     CheckpointDelta& delta)
{
    if (parts.size() == 6 && parts[2].starts_with('@'))
        return numberOf(parts[1], c.nextId) && numberOf(parts[2].substr(1), delta.previous) &&
               delta.previous >= 0 && parseKept(parts[3], delta.undoKept, c.undo) &&
               parseKept(parts[4], delta.redoKept, c.redo) && parseIdRuns(parts[5], c.interrupted);
    return parts.size() == 5 && numberOf(parts[1], c.nextId) && parseIdRuns(parts[2], c.undo) &&
           parseIdRuns(parts[3], c.redo) && parseIdRuns(parts[4], c.interrupted);
}

} // namespace

namespace {

// Words joined by single spaces. Built by appending: chains of operator+ on strings draw false
// -Wrestrict warnings from GCC 12 when optimising.
std::string joined(std::initializer_list<std::string_view> words)
{
    std::string text;
    for (const std::string_view w : words) {
        if (!text.empty())
            text += ' ';
        text.append(w);
    }
    return text;
}

} // namespace

// Folds neighbours that rise by one and keeps the order of the list: 3, 4, 5, 9 becomes "3-5,9",
// while 5, 4 stays "5,4".
std::string idRuns(const std::vector<std::uint64_t>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        if (!text.empty())
            text += ',';
        text += std::to_string(ids[i]);
        if (j > i) {
            text += '-';
            text += std::to_string(ids[j]);
        }
        i = j + 1;
    }
    // An empty list needs a visible sign, or the line would lose a field and fail the count of
    // parts.
    return text.empty() ? "-" : text;
}

// Undoes idRuns and replaces whatever ids held. A run that falls, such as "5-3", is refused; after
// a refusal ids may hold the runs read so far.
bool parseIdRuns(std::string_view text, std::vector<std::uint64_t>& ids)
{
    ids.clear();
    if (text == "-")
        return true;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view run = text.substr(0, comma);
        const auto dash = run.find('-');
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        if (!numberOf(run.substr(0, dash), first))
            return false;
        last = first;
        if (dash != std::string_view::npos &&
            (!numberOf(run.substr(dash + 1), last) || last < first))
            return false;
        for (std::uint64_t id = first; id <= last; ++id)
            ids.push_back(id);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return true;
}

// The order of the fields is the one parseBegin reads. Just the description goes through wordOf;
// time and table are written as they are, so a space in either would shift the fields after it.
std::string beginLine(const Entry& e)
{
    std::string records;
    for (const int r : e.records) {
        if (!records.empty())
            records += ',';
        records += std::to_string(r);
    }
    std::string line = joined({"B", std::to_string(e.id), e.time, wordOf(e.what),
                               e.table.empty() ? std::string("-") : e.table,
                               records.empty() ? std::string("-") : records,
                               std::to_string(e.target), std::to_string(e.spans.size())});
    for (const Span& s : e.spans) {
        line += ' ';
        line += std::to_string(s.position.value());
        line += ':';
        line += hexOf(s.before);
        line += ':';
        line += hexOf(s.after);
    }
    return line;
}

std::string markLine(const Entry& e)
{
    const std::string id = std::to_string(e.id);
    switch (e.state) {
    case Entry::State::Done:
        return joined({"D", id});
    case Entry::State::Dropped:
        return joined({"X", id});
    case Entry::State::Interrupted:
        return joined({"I", id, std::to_string(e.recordsWritten), std::to_string(e.recordsTotal)});
    // A started step has no letter of its own, so its mark reads back as Unknown.
    case Entry::State::Unknown:
    case Entry::State::Started:
        break;
    }
    return joined({"U", id});
}

std::string checkpointLine(const Checkpoint& c)
{
    return joined(
        {"K", std::to_string(c.nextId), idRuns(c.undo), idRuns(c.redo), idRuns(c.interrupted)});
}

// Writes for each list how many leading ids it shares with before, and then the rest. With undo 1,
// 2, 3, 4 before and 1, 2, 3, 7, 8 now, the field is "3:7-8"; an unchanged list of four gives
// "4:-". The interrupted list is written in full.
std::string deltaCheckpointLine(const Checkpoint& now, const Checkpoint& before,
                                std::int64_t previous)
{
    const auto kept = [](const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
        // This form of mismatch stops at the end of the shorter list, so the lengths may differ.
        return static_cast<std::size_t>(
            std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    };
    const std::size_t undoKept = kept(now.undo, before.undo);
    const std::size_t redoKept = kept(now.redo, before.redo);
    const auto tail = [](const std::vector<std::uint64_t>& ids, std::size_t from) {
        return idRuns(
            std::vector<std::uint64_t>(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.end()));
    };
    return joined({"K", std::to_string(now.nextId), "@" + std::to_string(previous),
                   std::to_string(undoKept) + ":" + tail(now.undo, undoKept),
                   std::to_string(redoKept) + ":" + tail(now.redo, redoKept),
                   idRuns(now.interrupted)});
}

// state must hold the checkpoint the delta was made against: the kept counts are compared with its
// lengths, not with its ids. Cutting 1, 2, 3, 4 to 3 ids and adding the tail 7, 8 gives 1, 2, 3,
// 7, 8.
bool applyDelta(Checkpoint& state, const CheckpointDelta& delta, const Checkpoint& tails)
{
    // Both lists are tested before either changes, so a refusal leaves state as it was.
    if (delta.undoKept > state.undo.size() || delta.redoKept > state.redo.size())
        return false;
    state.nextId = tails.nextId;
    state.undo.resize(delta.undoKept);
    state.undo.insert(state.undo.end(), tails.undo.begin(), tails.undo.end());
    state.redo.resize(delta.redoKept);
    state.redo.insert(state.redo.end(), tails.redo.begin(), tails.redo.end());
    state.interrupted = tails.interrupted;
    return true;
}

// The checksum covers the text without the space before it or the line break. The text must hold
// no line break, as the readers would split it there.
std::string sealed(const std::string& text)
{
    std::string line = joined({text, crcText(text)});
    line += '\n';
    return line;
}

// Reads the id alone, without the checksum or the other fields; 0 means no id. The space after the
// number is required, so a line cut off as "B 12" gives 0 and not an id that may have lost digits.
std::uint64_t beginId(std::string_view text)
{
    if (text.size() < 3 || text[0] != 'B' || text[1] != ' ')
        return 0;
    text.remove_prefix(2);
    std::uint64_t id = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), id);
    return result.ec == std::errc() && result.ptr != text.data() + text.size() && *result.ptr == ' '
               ? id
               : 0;
}

// Takes a line without its break. The last word must be the checksum of everything before the last
// space; if it isn't, the line yields at most a damagedId.
Line parseLine(std::string_view text)
{
    Line line;
    const auto lastSpace = text.rfind(' ');
    if (lastSpace == std::string_view::npos ||
        crcText(text.substr(0, lastSpace)) != text.substr(lastSpace + 1)) {
        // Which step a damaged line was about, as far as its start still tells.
        if (text.size() > 2 && text[1] == ' ') {
            std::uint64_t id = 0;
            const std::string_view rest = text.substr(2);
            // Reads the leading digits and ignores what follows. K is not among the letters below
            // because its number is the next id and not that of a step.
            const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), id);
            if (result.ec == std::errc() &&
                std::string_view("BDXUI").find(text[0]) != std::string_view::npos)
                line.damagedId = id;
        }
        return line;
    }
    const auto parts = splitSpaces(text.substr(0, lastSpace));
    if (parts.empty())
        return line;
    // A B or K line that fails its own parser falls through to parseMark, which knows neither
    // letter, so kind keeps its initial value.
    if (parts[0] == "B" && parseBegin(parts, line.entry))
        line.kind = Line::Kind::Begin;
    else if (parts[0] == "K" && parseCheckpoint(parts, line.checkpoint, line.delta))
        line.kind = Line::Kind::Checkpoint;
    else if (parseMark(parts, line.entry))
        line.kind = Line::Kind::Mark;
    return line;
}

// A failed fstat counts as an empty file, so the walks end at once.
std::int64_t LineReader::size() const
{
    struct stat info
    {};
    return ::fstat(m_descriptor, &info) == 0 ? info.st_size : 0;
}

// Fills the whole range or returns false, also when the file ends before it. pread leaves the
// descriptor's own offset alone, so walks over one descriptor don't disturb each other. A range
// with to at or before from succeeds with no bytes.
bool LineReader::read(std::int64_t from, std::int64_t to, std::string& bytes) const
{
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(m_descriptor, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(from + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The search starts one byte early, because offset is itself a line start when a break stands just
// before it. In "ab\ncd\n" offset 3 gives 3 and offset 4 gives 6. Without a later break, or when a
// read fails, the result is the end of the file.
std::int64_t LineReader::lineStartAtOrAfter(std::int64_t offset) const
{
    if (offset <= 0)
        return 0;
    const std::int64_t end = size();
    std::string block;
    for (std::int64_t at = offset - 1; at < end; at += kBlock) {
        if (!read(at, std::min(at + kBlock, end), block))
            return end;
        const auto newline = block.find('\n');
        if (newline != std::string::npos)
            return at + static_cast<std::int64_t>(newline) + 1;
    }
    return end;
}

// Looks back from the end for the last break and returns the offset after it, which leaves out a
// last line that was not finished: "ab\ncd" gives 3. No break or a failed read gives 0.
std::int64_t LineReader::wholeEnd() const
{
    const std::int64_t end = size();
    std::string block;
    for (std::int64_t to = end; to > 0;) {
        const std::int64_t from = std::max<std::int64_t>(to - kBlock, 0);
        if (!read(from, to, block))
            return 0;
        const auto newline = block.rfind('\n');
        if (newline != std::string::npos)
            return from + static_cast<std::int64_t>(newline) + 1;
        to = from;
    }
    return 0;
}

// The size is taken once, so lines added to the file later are not part of this walk. from should
// be the start of a line.
ForwardLines::ForwardLines(const LineReader& reader, std::int64_t from)
    : m_reader(reader), m_size(reader.size()), m_start(from)
{}

// m_block begins at file offset m_start; its first m_used bytes were already returned, and up to
// m_searched it is known to hold no further break. False means the end, a last line without a
// break, or a failed read.
bool ForwardLines::next(std::string& text, std::int64_t& start)
{
    m_overlong = false;
    for (;;) {
        const auto newline = m_block.find('\n', std::max(m_searched, m_used));
        if (newline != std::string::npos) {
            start = m_start + static_cast<std::int64_t>(m_used);
            text.assign(m_block, m_used, newline - m_used);
            m_used = newline + 1;
            m_searched = m_used;
            return true;
        }
        // Keep the part of a line begun, drop what was returned, read the next block.
        m_block.erase(0, m_used);
        m_start += static_cast<std::int64_t>(m_used);
        m_used = 0;
        // What is kept holds no break, so the next search begins after it and a long line is not
        // scanned again with each block.
        m_searched = m_block.size();
        const std::int64_t from = m_start + static_cast<std::int64_t>(m_block.size());
        if (from >= m_size)
            return false;
        if (static_cast<std::int64_t>(m_block.size()) > kLongestLine) {
            // No line of ours: read past it to its break without holding it.
            start = m_start;
            std::int64_t at = from;
            std::string more;
            for (;;) {
                if (at >= m_size)
                    return false; // no break: a torn end, not a whole line
                const std::int64_t to = std::min<std::int64_t>(at + kBlock, m_size);
                if (!m_reader.read(at, to, more))
                    return false;
                const auto found = more.find('\n');
                if (found != std::string::npos) {
                    const std::int64_t after = at + static_cast<std::int64_t>(found) + 1;
                    // What follows the break becomes the new block, and m_start moves to its first
                    // byte. The caller gets an empty text with m_overlong set, and start still
                    // tells where the long line began.
                    m_block.assign(more, found + 1);
                    m_start = after;
                    m_searched = 0;
                    text.clear();
                    m_overlong = true;
                    return true;
                }
                at = to;
            }
        }
        std::string more;
        if (!m_reader.read(from, std::min<std::int64_t>(from + kBlock, m_size), more))
            return false;
        m_block += more;
    }
}

// end must lie just after a line break, as wholeEnd returns it. The block is empty at first, so
// the first call reads.
BackwardLines::BackwardLines(const LineReader& reader, std::int64_t end)
    : m_reader(reader), m_end(end), m_start(end)
{}

// Between calls m_block holds the bytes from m_start up to m_end, the last of them being the break
// of the line to return next. A failed read returns false before any of these move.
bool BackwardLines::previous(std::string& text, std::int64_t& start)
{
    m_overlong = false;
    if (m_end <= 0)
        return false;
    // The wanted line ends in the break just before m_end; find the break before that one in
    // what is held, else in older blocks, each read and searched once.
    const std::int64_t lineEnd = m_end - 1;
    std::int64_t lineStart = -1;
    // The search starts at the last byte but one, to step over the line's own break. In "ab\ncd\n"
    // it starts at index 4 and finds the break at 2, so the line starts at 3.
    if (m_block.size() >= 2) {
        const auto newline = m_block.rfind('\n', m_block.size() - 2);
        if (newline != std::string::npos)
            lineStart = m_start + static_cast<std::int64_t>(newline) + 1;
    }
    // The held block reaches back to the start of the file and has no earlier break, so this is
    // the first line.
    if (lineStart < 0 && m_start == 0)
        lineStart = 0;
    if (lineStart < 0) {
        std::vector<std::string> older; // nearest first
        std::int64_t from = m_start;
        std::string more;
        while (from > 0 && lineStart < 0) {
            const std::int64_t to = from;
            from = std::max<std::int64_t>(to - kBlock, 0);
            if (!m_reader.read(from, to, more))
                return false;
            // The wanted line's own break may be in this block: only what stands before it.
            const std::int64_t searchable = std::min(to, lineEnd) - from;
            // With m_end at 20000 and nothing held, the block starts at 3616 and 16383 of its
            // 16384 bytes are searched, all but the last break. Blocks further back are searched
            // whole.
            const auto newline = searchable > 0
                                     ? more.rfind('\n', static_cast<std::size_t>(searchable - 1))
                                     : std::string::npos;
            if (newline != std::string::npos)
                lineStart = from + static_cast<std::int64_t>(newline) + 1;
            else if (from == 0)
                lineStart = 0;
            if (lineEnd - from > kLongestLine)
                m_overlong = true;
            if (m_overlong)
                older.clear(); // read past, not held: only the block where it starts is kept
            older.push_back(std::move(more));
            more.clear();
        }
        // One string, oldest block first, each byte copied once.
        std::string joined;
        // In an overlong line the bytes held so far all belong to that line, so they are dropped
        // along with the blocks read past.
        std::size_t total = m_overlong ? 0 : m_block.size();
        for (const std::string& block : older)
            total += block.size();
        joined.reserve(total);
        for (auto block = older.rbegin(); block != older.rend(); ++block)
            joined += *block;
        if (!m_overlong)
            joined += m_block;
        m_block = std::move(joined);
        m_start = from;
    }
    m_length = lineEnd - lineStart;
    if (m_length > kLongestLine)
        m_overlong = true;
    start = lineStart;
    if (m_overlong)
        text.clear();
    else
        text.assign(m_block, static_cast<std::size_t>(lineStart - m_start),
                    static_cast<std::size_t>(m_length));
    // Cuts the returned line off. The block now ends in the break of the line before it, so the
    // next call needs no read if another break is still held.
    m_block.resize(static_cast<std::size_t>(lineStart - m_start));
    m_end = lineStart;
    return true;
}

} // namespace tervik::history
