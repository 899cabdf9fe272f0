#include "core/history/image_history.h"

#include "core/codec/field_input.h"
#include "core/tables/field.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tervik::history {

// The history file, a line per record, each ending in the CRC-32 of what stands before it:
//   B <id> <time> <what> <table> <records> <target> <count> <position>:<before>:<after> ... <crc>
//   D <id> <crc>   the entry is done        X <id> <crc>   dropped: the image never got it
//   U <id> <crc>   neither before nor after was found in the image when it was settled
// Bytes are in hexadecimal, positions in decimal, "-" stands for an empty table or record list.

namespace {

StopPoint g_stopPoint = StopPoint::None;

void stopHere(StopPoint point)
{
    if (g_stopPoint == point)
        ::_exit(kStopExitCode);
}

std::string systemReason(int error)
{
    return std::strerror(error);
}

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

template <typename Number> bool numberOf(std::string_view text, Number& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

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

std::string nowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

std::string beginLine(const Entry& e)
{
    std::string records;
    for (const int r : e.records)
        records += (records.empty() ? "" : ",") + std::to_string(r);
    std::string line = "B " + std::to_string(e.id) + " " + e.time + " " + e.what + " " +
                       (e.table.empty() ? "-" : e.table) + " " + (records.empty() ? "-" : records) +
                       " " + std::to_string(e.target) + " " + std::to_string(e.spans.size());
    for (const Span& s : e.spans) {
        line +=
            " " + std::to_string(s.position.value()) + ":" + hexOf(s.before) + ":" + hexOf(s.after);
    }
    return line;
}

// One line's fields, or false when the line is not one of ours.
bool parseBegin(const std::vector<std::string_view>& parts, Entry& e)
{
    if (parts.size() < 8 || !numberOf(parts[1], e.id) || !numberOf(parts[6], e.target))
        return false;
    e.time = std::string(parts[2]);
    e.what = std::string(parts[3]);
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
    if (!numberOf(parts[7], count) || parts.size() != 8 + count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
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

// The runs of bytes a write changes, gaps of a few unchanged bytes kept inside a run.
void addChangedRuns(RomPosition first, const std::vector<Byte>& before,
                    const std::vector<Byte>& after, std::vector<Span>& spans)
{
    constexpr std::size_t kGap = 8;
    std::size_t i = 0;
    while (i < after.size()) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        std::size_t lastChange = i;
        while (end < after.size() && end - lastChange <= kGap) {
            if (before[end] != after[end])
                lastChange = end;
            ++end;
        }
        Span s;
        s.position = first + static_cast<std::int32_t>(i);
        s.before.assign(before.begin() + static_cast<std::ptrdiff_t>(i),
                        before.begin() + static_cast<std::ptrdiff_t>(lastChange + 1));
        s.after.assign(after.begin() + static_cast<std::ptrdiff_t>(i),
                       after.begin() + static_cast<std::ptrdiff_t>(lastChange + 1));
        spans.push_back(std::move(s));
        i = lastChange + 1;
    }
}

bool imageHolds(const RomFile& rom, RomPosition position, const std::vector<Byte>& bytes)
{
    std::vector<Byte> now(bytes.size());
    return rom.read(position, now).ok() && now == bytes;
}

} // namespace

void setStopPoint(StopPoint point)
{
    g_stopPoint = point;
}

std::string describePosition(RomPosition position)
{
    for (const tables::TableDescription* table : tables::allTables()) {
        const std::int32_t offset = position - table->firstRecord;
        if (offset < 0 || offset >= table->recordSize * table->count)
            continue;
        const int number = table->firstNumber + offset / table->recordSize;
        const int inRecord = offset % table->recordSize;
        for (const tables::Field& field : table->fields) {
            if (inRecord >= field.offset && inRecord < field.offset + field.width)
                return table->title + " " + std::to_string(number) + ", " + field.key;
        }
        return table->title + " " + std::to_string(number);
    }
    return "position " + std::to_string(position.value());
}

std::string ImageHistory::historyPath(const std::string& imagePath)
{
    return imagePath + ".tervik-history";
}

ImageHistory::ImageHistory(std::string path, std::string offReason)
    : m_path(std::move(path)), m_offReason(std::move(offReason))
{}

ImageHistory::~ImageHistory()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::unique_ptr<ImageHistory> ImageHistory::open(RomFile& rom, std::vector<std::string>& notices)
{
    const std::string path = historyPath(rom.path());
    std::unique_ptr<ImageHistory> history(new ImageHistory(path, std::string()));

    std::string contents;
    struct stat info
    {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            history->turnOff("cannot use " + path + ": it is not a regular file");
            return history;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            history->turnOff("cannot read " + path + ": " + systemReason(errno));
            return history;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        contents = buffer.str();
    }

    // Whole lines with a good checksum are trusted; the first that is not ends the history.
    std::size_t good = 0;
    while (good < contents.size()) {
        const auto newline = contents.find('\n', good);
        if (newline == std::string::npos)
            break; // a torn last line
        const std::string_view line(contents.data() + good, newline - good);
        const auto lastSpace = line.rfind(' ');
        if (lastSpace == std::string_view::npos ||
            crcText(line.substr(0, lastSpace)) != line.substr(lastSpace + 1))
            break;
        const auto parts = splitSpaces(line.substr(0, lastSpace));
        if (parts.empty())
            break;
        bool understood = false;
        if (parts[0] == "B") {
            Entry e;
            understood = parseBegin(parts, e);
            if (understood) {
                history->m_nextId = std::max(history->m_nextId, e.id + 1);
                history->m_entries.push_back(std::move(e));
            }
        } else if (parts.size() == 2 && (parts[0] == "D" || parts[0] == "X" || parts[0] == "U")) {
            std::uint64_t id = 0;
            understood = numberOf(parts[1], id);
            for (auto it = history->m_entries.rbegin(); understood; ++it) {
                if (it == history->m_entries.rend()) {
                    understood = false;
                    break;
                }
                if (it->id == id) {
                    it->state = parts[0] == "D"   ? Entry::State::Done
                                : parts[0] == "X" ? Entry::State::Dropped
                                                  : Entry::State::Unknown;
                    break;
                }
            }
        }
        if (!understood)
            break;
        good = newline + 1;
    }

    if (good < contents.size()) {
        // Never trusted: kept aside for whoever wants to look, and cut from the history so that
        // new entries follow the last good one.
        const std::string aside = path + ".set-aside";
        std::ofstream(aside, std::ios::binary | std::ios::app)
            .write(contents.data() + good, static_cast<std::streamsize>(contents.size() - good));
        if (::truncate(path.c_str(), static_cast<off_t>(good)) != 0) {
            history->turnOff("cannot mend " + path + ": " + systemReason(errno));
            return history;
        }
        notices.push_back("The history " + path + " ended in " +
                          std::to_string(contents.size() - good) +
                          " bytes that are not whole entries (a write cut short, or bytes "
                          "another program added). They are not trusted and were set aside in " +
                          aside + ".");
    }

    // An entry left started: the image's bytes say whether its write happened.
    for (Entry& e : history->m_entries) {
        if (e.state != Entry::State::Started)
            continue;
        const bool after = std::all_of(e.spans.begin(), e.spans.end(), [&rom](const Span& s) {
            return imageHolds(rom, s.position, s.after);
        });
        const bool before = std::all_of(e.spans.begin(), e.spans.end(), [&rom](const Span& s) {
            return imageHolds(rom, s.position, s.before);
        });
        const char* mark = after ? "D" : before ? "X" : "U";
        if (RomStatus status = history->append(std::string(mark) + " " + std::to_string(e.id));
            !status.ok())
            return history;
        e.state = after    ? Entry::State::Done
                  : before ? Entry::State::Dropped
                           : Entry::State::Unknown;
        if (!after && !before) {
            std::string where = e.spans.empty() ? e.table : describePosition(e.spans[0].position);
            notices.push_back("The last write before the program stopped (" + e.what + " of " +
                              where + ") may not have been finished: the image holds neither " +
                              "the bytes before it nor those after it. Check that record; " +
                              "nothing was written.");
        }
    }
    history->rebuildStacks();
    return history;
}

void ImageHistory::turnOff(const std::string& reason)
{
    m_offReason = reason;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

RomStatus ImageHistory::append(const std::string& line)
{
    if (!isOn())
        return RomStatus::failure(m_offReason);
    if (m_descriptor < 0) {
        // Created at the first write.
        m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (m_descriptor < 0) {
            turnOff("cannot write " + m_path + ": " + systemReason(errno));
            return RomStatus::failure(m_offReason);
        }
    }
    const std::string whole = line + " " + crcText(line) + "\n";
    std::string_view rest = whole;
    if (g_stopPoint == StopPoint::InsideEntry && line.front() == 'B')
        rest = rest.substr(0, rest.size() / 2);
    while (!rest.empty()) {
        const ssize_t put = ::write(m_descriptor, rest.data(), rest.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            turnOff("cannot write " + m_path + ": " + systemReason(errno));
            return RomStatus::failure(m_offReason);
        }
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
    if (::fsync(m_descriptor) != 0) {
        turnOff("cannot write " + m_path + ": " + systemReason(errno));
        return RomStatus::failure(m_offReason);
    }
    if (line.front() == 'B')
        stopHere(StopPoint::InsideEntry);
    return RomStatus::success();
}

RomStatus ImageHistory::writeEntry(RomFile& rom, Entry entry)
{
    entry.id = m_nextId;
    entry.time = nowUtc();
    entry.state = Entry::State::Started;
    const bool journaled = append(beginLine(entry)).ok();
    if (journaled)
        ++m_nextId;
    stopHere(StopPoint::AfterBegin);
    for (const Span& s : entry.spans) {
        if (RomStatus status = rom.write(s.position, s.after); !status.ok())
            return status; // left started: the next open settles it by the image's bytes
    }
    if (RomStatus status = rom.sync(); !status.ok())
        return status;
    stopHere(StopPoint::AfterImageWrite);
    m_lastWritten = entry;
    if (!journaled)
        return RomStatus::success(); // history off: written as before, not undoable
    if (!append("D " + std::to_string(entry.id)).ok())
        return RomStatus::success();
    entry.state = Entry::State::Done;
    m_lastWritten = entry;
    m_entries.push_back(std::move(entry));
    rebuildStacks();
    return RomStatus::success();
}

RomStatus ImageHistory::commit(RomFile& rom, const WriteSet& set)
{
    Entry entry;
    entry.what = set.what;
    entry.table = set.table;
    entry.records = set.records;
    for (const PendingWrite& w : set.writes) {
        std::vector<Byte> before(w.bytes.size());
        if (RomStatus status = rom.read(w.position, before); !status.ok())
            return status;
        addChangedRuns(w.position, before, w.bytes, entry.spans);
    }
    if (entry.spans.empty()) {
        m_lastWritten.reset();
        return RomStatus::success(); // the image holds these bytes already
    }
    return writeEntry(rom, std::move(entry));
}

void ImageHistory::rebuildStacks()
{
    m_undo.clear();
    m_redo.clear();
    for (const Entry& e : m_entries) {
        if (e.state != Entry::State::Done)
            continue;
        if (e.what == "undo") {
            if (!m_undo.empty() && m_undo.back() == e.target) {
                m_undo.pop_back();
                m_redo.push_back(e.target);
            }
        } else if (e.what == "redo") {
            if (!m_redo.empty() && m_redo.back() == e.target) {
                m_redo.pop_back();
                m_undo.push_back(e.target);
            }
        } else {
            m_undo.push_back(e.id);
            m_redo.clear();
        }
    }
}

const Entry* ImageHistory::find(std::uint64_t id) const
{
    const auto found =
        std::lower_bound(m_entries.begin(), m_entries.end(), id,
                         [](const Entry& e, std::uint64_t wanted) { return e.id < wanted; });
    return found != m_entries.end() && found->id == id ? &*found : nullptr;
}

const Entry* ImageHistory::undoable() const
{
    return m_undo.empty() ? nullptr : find(m_undo.back());
}

const Entry* ImageHistory::redoable() const
{
    return m_redo.empty() ? nullptr : find(m_redo.back());
}

bool ImageHistory::isInPlace(const RomFile& rom, const Entry& entry) const
{
    return std::all_of(entry.spans.begin(), entry.spans.end(),
                       [&rom](const Span& s) { return imageHolds(rom, s.position, s.after); });
}

RomStatus ImageHistory::undo(RomFile& rom)
{
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return still;
    const Entry* step = undoable();
    if (!step)
        return RomStatus::failure("there is nothing to undo");
    for (const Span& s : step->spans) {
        if (!imageHolds(rom, s.position, s.after)) {
            return RomStatus::failure(describePosition(s.position) + " no longer holds what that " +
                                      step->what +
                                      " wrote (another program or a copy put something else "
                                      "there), so nothing was undone");
        }
    }
    Entry entry;
    entry.what = "undo";
    entry.table = step->table;
    entry.records = step->records;
    entry.target = step->id;
    for (const Span& s : step->spans)
        entry.spans.push_back(Span{s.position, s.after, s.before});
    return writeEntry(rom, std::move(entry));
}

RomStatus ImageHistory::redo(RomFile& rom)
{
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return still;
    const Entry* step = redoable();
    if (!step)
        return RomStatus::failure("there is nothing to redo");
    for (const Span& s : step->spans) {
        if (!imageHolds(rom, s.position, s.before)) {
            return RomStatus::failure(describePosition(s.position) +
                                      " no longer holds what the undo left there (another "
                                      "program or a copy put something else there), so nothing "
                                      "was redone");
        }
    }
    Entry entry;
    entry.what = "redo";
    entry.table = step->table;
    entry.records = step->records;
    entry.target = step->id;
    entry.spans = step->spans;
    return writeEntry(rom, std::move(entry));
}

RomStatus ImageHistory::revertTo(RomFile& rom, std::uint64_t id)
{
    if (RomStatus still = rom.checkStillAtPath(); !still.ok())
        return still;
    const auto from = std::find(m_undo.begin(), m_undo.end(), id);
    if (from == m_undo.end())
        return RomStatus::failure("that step is not in place, so it cannot be reverted");
    // Undo the later steps first, on a copy of the bytes they touch, checking each.
    std::vector<std::pair<std::int32_t, Byte>> overlay; // position, byte, as the undos leave it
    const auto byteAt = [&](RomPosition p, Byte& value) {
        for (auto it = overlay.rbegin(); it != overlay.rend(); ++it) {
            if (it->first == p.value()) {
                value = it->second;
                return true;
            }
        }
        std::vector<Byte> one(1);
        if (!rom.read(p, one).ok())
            return false;
        value = one[0];
        return true;
    };
    std::vector<std::string> tablesTouched;
    std::vector<int> records;
    for (auto it = m_undo.end(); it != from;) {
        --it;
        const Entry* step = find(*it);
        for (const Span& s : step->spans) {
            for (std::size_t k = 0; k < s.after.size(); ++k) {
                Byte now = 0;
                if (!byteAt(s.position + static_cast<std::int32_t>(k), now) || now != s.after[k])
                    return RomStatus::failure(
                        describePosition(s.position) + " no longer holds what step " +
                        std::to_string(step->id) + " wrote, so nothing was reverted");
            }
            for (std::size_t k = 0; k < s.before.size(); ++k)
                overlay.emplace_back((s.position + static_cast<std::int32_t>(k)).value(),
                                     s.before[k]);
        }
        if (std::find(tablesTouched.begin(), tablesTouched.end(), step->table) ==
            tablesTouched.end())
            tablesTouched.push_back(step->table);
        records.insert(records.end(), step->records.begin(), step->records.end());
    }
    // The final byte of every position touched, written as runs.
    std::sort(overlay.begin(), overlay.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    Entry entry;
    entry.what = "revert";
    entry.table = tablesTouched.size() == 1 ? tablesTouched.front() : std::string();
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    entry.records = records;
    std::vector<std::int32_t> positions;
    for (const auto& [position, value] : overlay) {
        if (positions.empty() || positions.back() != position)
            positions.push_back(position);
    }
    for (const std::int32_t position : positions) {
        Byte target = 0;
        (void)byteAt(RomPosition(position), target);
        std::vector<Byte> now(1);
        (void)rom.read(RomPosition(position), now);
        if (now[0] == target)
            continue;
        if (!entry.spans.empty() &&
            entry.spans.back().position +
                    static_cast<std::int32_t>(entry.spans.back().after.size()) ==
                RomPosition(position)) {
            entry.spans.back().before.push_back(now[0]);
            entry.spans.back().after.push_back(target);
        } else {
            entry.spans.push_back(Span{RomPosition(position), {now[0]}, {target}});
        }
    }
    if (entry.spans.empty())
        return RomStatus::success();
    return writeEntry(rom, std::move(entry));
}

} // namespace tervik::history
