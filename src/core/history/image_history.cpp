#include "core/history/image_history.h"
#include "core/history/image_history_parts.h"

#include "core/encounters/encounter_changes.h"
#include "core/tables/field.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tervik::history {

using namespace detail;

namespace {

// Process-wide, not kept per history: append and writeEntry pass the points they reach to
// stopHere, which compares them with this one.
StopPoint g_stopPoint = StopPoint::None;
// Matters at AfterSpanWrite alone: the number of spans of one entry that reach the image before
// the stop, so 1 stops after the first span.
int g_stopCount = 1;
// When off, append and writeEntry skip their syncs. The order of entry, image and mark then still
// holds for a program that stops, but not for a machine that loses power.
bool g_flushing = true;

// A checkpoint after this many steps keeps what an open reads short.
constexpr int kCheckpointEvery = 200;
// The most deltas a checkpoint stands on before a whole one is written again, so that an open
// reads at most this many short lines more.
constexpr int kLongestCheckpointChain = 128;

// _exit runs no destructors and flushes no buffers, so both files are left just as the system
// calls before this point made them.
void stopHere(StopPoint point)
{
    if (g_stopPoint == point)
        ::_exit(kStopExitCode);
}

std::string nowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // The text takes 20 characters for a four-digit year, plus the terminating zero.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// Works on the text of the path alone: "game.rom" gives ".", "/game.rom" gives "/", and
// "/a/game.rom" gives "/a".
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What is set aside: lines held in memory, and stretches of the history file copied a block at a
// time (a line too long to hold, a torn end).
struct AsidePiece
{
    std::string text;
    std::int64_t from = 0; // with to > from: the file's bytes [from, to)
    std::int64_t to = 0;
};

// Appends the pieces to the file at path (made when missing, never through a link) and flushes
// it; the system's reason when any of it could not be written.
std::string appendWhole(const std::string& path, const std::vector<AsidePiece>& pieces,
                        const LineReader& reader)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return systemReason(errno);
    std::string why;
    const auto put = [&](std::string_view text) {
        while (!text.empty() && why.empty()) {
            const ssize_t n = ::write(fd, text.data(), text.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                why = systemReason(n == 0 ? EIO : errno);
            else
                text.remove_prefix(static_cast<std::size_t>(n));
        }
    };
    std::string block;
    for (const AsidePiece& piece : pieces) {
        put(piece.text);
        for (std::int64_t at = piece.from; at < piece.to && why.empty(); at += 1024 * 1024) {
            if (!reader.read(at, std::min<std::int64_t>(at + 1024 * 1024, piece.to), block))
                why = systemReason(errno ? errno : EIO);
            put(block);
        }
    }
    if (why.empty() && ::fsync(fd) != 0)
        why = systemReason(errno);
    ::close(fd);
    return why;
}

} // namespace

// What the parts share.
namespace detail {

// strerror's buffer may be overwritten by a later call, so the text is copied into a string at
// once.
std::string systemReason(int error)
{
    return std::strerror(error);
}

// The runs of bytes a write changes, gaps of a few unchanged bytes kept inside a run.
void addChangedRuns(RomPosition first, const std::vector<Byte>& before,
                    const std::vector<Byte>& after, std::vector<Span>& spans)
{
    // A run goes on while the next byte is at most this far from the last changed one. Changes at
    // 0 and 8 therefore share one span of nine bytes, while changes at 0 and 9 make two spans. The
    // caller must pass a before at least as long as after, since both are indexed by the same i.
    constexpr std::size_t kGap = 8;
    std::size_t i = 0;
    while (i < after.size()) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // Remembers where the run really ends, because end may run past it over unchanged bytes
        // while looking for the next change.
        std::size_t lastChange = i;
        while (end < after.size() && end - lastChange <= kGap) {
            if (before[end] != after[end])
                lastChange = end;
            ++end;
        }
        // Cut at the last change and not at end, so a span starts and ends with a changed byte and
        // both of its byte lists have the same length.
        Span s;
        s.position = first + static_cast<std::int32_t>(i);
        s.before.assign(before.begin() + static_cast<std::ptrdiff_t>(i),
                        before.begin() + static_cast<std::ptrdiff_t>(lastChange + 1));
        s.after.assign(after.begin() + static_cast<std::ptrdiff_t>(i),
                       after.begin() + static_cast<std::ptrdiff_t>(lastChange + 1));
        spans.push_back(std::move(s));
        // The bytes between the last change and end are known to be equal; the loop above steps
        // over them again.
        i = lastChange + 1;
    }
}

// The record a position belongs to, as "enemies 12", or the position itself outside the tables.
static std::string recordKey(RomPosition position)
{
    for (const tables::TableDescription* table : tables::allTables()) {
        const std::int32_t offset = position - table->firstRecord;
        if (offset >= 0 && offset < table->recordSize * table->count)
            return table->key + " " + std::to_string(offset / table->recordSize);
    }
    return "at " + std::to_string(position.value());
}

// Puts each changed byte of the step into one of three counts by comparing it with the image.
// settle picks a step's outcome from these counts, and findRecovery decides from them whether a
// step is still a mix.
Tally tally(const RomFile& rom, const Entry& e)
{
    Tally t;
    std::map<std::string, bool> records; // record -> every changed byte holds its new value
    for (const Span& s : e.spans) {
        std::vector<Byte> now(s.after.size());
        // A span that cannot be read does not end the tally: its changed bytes fail both
        // comparisons below and count as foreign.
        const bool readable = rom.read(s.position, now).ok();
        for (std::size_t k = 0; k < now.size(); ++k) {
            // A gap byte is the same before and after the step, so it says nothing about whether
            // the step was written.
            if (s.before[k] == s.after[k])
                continue;
            const RomPosition at = s.position + static_cast<std::int32_t>(k);
            const std::string key = recordKey(at);
            // emplace leaves an existing key alone, so a record already marked false stays false
            // when a later byte of it does hold its new value.
            auto [record, added] = records.emplace(key, true);
            if (readable && now[k] == s.after[k]) {
                ++t.newBytes;
                continue;
            }
            record->second = false;
            if (readable && now[k] == s.before[k]) {
                ++t.oldBytes;
                continue;
            }
            ++t.foreignBytes;
            // Several bytes of one field give the same words, hence the search before adding them.
            const std::string where = describePosition(at);
            if (std::find(t.foreign.begin(), t.foreign.end(), where) == t.foreign.end())
                t.foreign.push_back(where);
        }
    }
    // For a step that changed two bytes in record 3 and two in record 4, with one byte of record 4
    // still old, the total is 2 and the written count is 1.
    t.recordsTotal = static_cast<int>(records.size());
    t.recordsWritten = static_cast<int>(
        std::count_if(records.begin(), records.end(), [](const auto& r) { return r.second; }));
    return t;
}

// The bytes that take the image from what it holds at the step's positions to the step's bytes
// before it (towardsAfter false) or after it. Each position must hold the bytes at the other
// end, or for a step cut short either end; false and the position where it does not.
bool planTowards(const RomFile& rom, const Entry& step, bool towardsAfter, std::vector<Span>& out,
                 RomPosition& refused)
{
    const bool eitherEnd = step.state == Entry::State::Interrupted;
    for (const Span& s : step.spans) {
        std::vector<Byte> now(s.after.size());
        if (!rom.read(s.position, now).ok()) {
            refused = s.position;
            return false;
        }
        const std::vector<Byte>& from = towardsAfter ? s.before : s.after;
        const std::vector<Byte>& to = towardsAfter ? s.after : s.before;
        for (std::size_t k = 0; k < now.size(); ++k) {
            // Gap bytes are checked as well. Their from and to values are equal, so a foreign
            // value in one of them refuses the whole plan even though the step never changed that
            // byte.
            if (now[k] != from[k] && !(eitherEnd && now[k] == to[k])) {
                refused = s.position + static_cast<std::int32_t>(k);
                return false;
            }
        }
        // Compared with what the image holds now, so positions of an interrupted step that are
        // already at the wanted end produce no span. On a refusal out may hold the spans of
        // earlier positions, and the callers then drop it.
        addChangedRuns(s.position, now, to, out);
    }
    return true;
}

// A dropped step changed nothing and a started one has no outcome yet, so StepReader passes over
// both.
bool isListed(Entry::State state)
{
    return state == Entry::State::Done || state == Entry::State::Interrupted ||
           state == Entry::State::Unknown;
}

std::string tableWords(const std::string& key)
{
    // A key that no table answers to gets the general wording instead of a failure.
    const tables::TableDescription* table = tables::findTable(key);
    return table ? table->title : std::string("several tables");
}

std::string plural(std::size_t count, const std::string& one, const std::string& many)
{
    // Zero takes the second form too: "0 records".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace detail

void setStopPoint(StopPoint point, int count)
{
    g_stopPoint = point;
    g_stopCount = count;
}

void setFlushing(bool on)
{
    g_flushing = on;
}

// Finds the table by range, then the record, then the field covering the byte. With records of 10
// bytes and a first number of 1, offset 25 is number 3 and byte 5 within it. A byte that no field
// covers is named by its record alone.
std::string describePosition(RomPosition position)
{
    for (const tables::TableDescription* table : tables::allTables()) {
        const std::int32_t offset = position - table->firstRecord;
        if (offset < 0 || offset >= table->recordSize * table->count)
            continue;
        const int number = table->firstNumber + offset / table->recordSize;
        const int inRecord = offset % table->recordSize;
        for (const tables::Field& field : table->fields) {
            // The first field in the table's order that covers the byte gives the name.
            if (inRecord >= field.offset && inRecord < field.offset + field.width)
                return table->title + " " + std::to_string(number) + ", " + field.key;
        }
        return table->title + " " + std::to_string(number);
    }
    return "position " + std::to_string(position.value());
}

// The words to add after a step in a list. A done step needs none and gives an empty string.
std::string stateText(const Entry& entry)
{
    switch (entry.state) {
    case Entry::State::Interrupted:
        return "interrupted: " + std::to_string(entry.recordsWritten) + " of " +
               plural(static_cast<std::size_t>(entry.recordsTotal), "record", "records") +
               " written";
    case Entry::State::Unknown:
        return "unknown: the image held neither its old nor its new values";
    case Entry::State::Started:
        return "started, not settled";
    case Entry::State::Dropped:
        return "dropped: never written";
    case Entry::State::Done:
        break;
    }
    return std::string();
}

std::string ImageHistory::historyPath(const std::string& imagePath)
{
    // Derived from the image's path alone, so an image that is renamed without its history is
    // looked up under the new name.
    return imagePath + ".tervik-history";
}

ImageHistory::ImageHistory(std::string path, Mode mode) : m_path(std::move(path)), m_mode(mode) {}

// Readers made from this history hold the bare descriptor number, so they must not be used after
// this.
ImageHistory::~ImageHistory()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// Each path returns an object: a history that cannot be used is turned off with its reason instead
// of failing the open. The order at the end matters. load fills the cache and the stacks,
// settleStarted finishes them, findRecovery reads the interrupted list that leaves, and a
// checkpoint may be written only once the entries are settled.
std::unique_ptr<ImageHistory> ImageHistory::open(RomFile& rom, std::vector<std::string>& notices,
                                                 Mode mode)
{
    const std::string path = historyPath(rom.path());
    std::unique_ptr<ImageHistory> h(new ImageHistory(path, mode));
    const std::string cannotWrite = "the history " + path + " cannot be written: ";

    struct stat info
    {};
    // lstat describes a link itself and not what it points to, which the link test below depends
    // on.
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing file is the normal start of a new history; other errors mean that its state
        // cannot be known.
        if (errno != ENOENT) {
            h->turnOff(cannotWrite + systemReason(errno));
        } else if (mode == Mode::ReadWrite && ::access(folderOf(path).c_str(), W_OK | X_OK) != 0) {
            h->turnOff(cannotWrite + systemReason(errno)); // made at the first write: not here
        }
        // Without a file the interrupted list is empty, so this just leaves the recovery unset.
        h->findRecovery(rom);
        return h;
    }
    // Never followed: a link could make every write of the history land in another file.
    if (S_ISLNK(info.st_mode)) {
        h->turnOff("the history " + path + " is a symbolic link, which is never followed");
        return h;
    }
    if (!S_ISREG(info.st_mode)) {
        h->turnOff("the history " + path + " is not a regular file");
        return h;
    }
    int descriptor = -1;
    if (mode == Mode::ReadWrite) {
        // O_APPEND sends each write to the end of the file wherever reads have been. O_NOFOLLOW
        // repeats the link test at the moment of opening, since the path may have been replaced
        // after lstat looked.
        descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            h->turnOff(cannotWrite + systemReason(errno));
        else
            h->m_canAppend = true;
    }
    // A history that cannot be written is still opened for reading, so that its steps can be
    // listed although new ones cannot be added.
    if (descriptor < 0)
        descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        h->turnOff("the history " + path + " cannot be read: " + systemReason(errno));
        return h;
    }
    h->m_descriptor = descriptor;
    // Checks the file that was really opened, which need not be the one lstat described a moment
    // ago.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Taken back because a successful open for writing has already set it.
        h->m_canAppend = false;
        h->turnOff("the history " + path + " is not a regular file");
        return h;
    }
    // m_canAppend also stays false in this mode, so load, settle and maybeCheckpoint leave the
    // file as it is and keep their results in memory.
    if (mode == Mode::ReadOnly)
        h->turnOff("the history " + path + " is open for reading only");
    h->load(rom, notices);
    h->settleStarted(rom, notices);
    h->findRecovery(rom);
    h->maybeCheckpoint();
    return h;
}

void ImageHistory::load(RomFile&, std::vector<std::string>& notices)
{
    const LineReader reader(m_descriptor);
    const std::int64_t size = reader.size();
    // The end of the last whole line: anything after it is a torn write.
    const std::int64_t whole = reader.wholeEnd();

    // From the end back to the last good checkpoint; the lines after it are read in full.
    struct Raw
    {
        std::int64_t offset;
        std::string text;
        std::int64_t overlong = 0; // a line too long to be ours: its length, not held
    };
    std::vector<Raw> tail;
    BackwardLines lines(reader, whole);
    std::int64_t start = 0;
    std::string text;
    while (lines.previous(text, start)) {
        if (lines.overlong()) {
            tail.push_back(Raw{start, std::string(), lines.length()});
            continue;
        }
        if (text.starts_with("K ")) {
            Line line = parseLine(text);
            if (line.kind == Line::Kind::Checkpoint) {
                // A delta that cannot be followed back is passed over: the lines before it
                // give the same state.
                if (auto found = resolveCheckpoint(reader, std::move(line), start, text.size())) {
                    m_state = found->state;
                    m_lastCheckpoint = std::move(*found);
                    break;
                }
            }
        }
        tail.push_back(Raw{start, std::move(text)});
    }
    std::reverse(tail.begin(), tail.end());

    std::vector<const Raw*> damaged;
    std::set<std::uint64_t> damagedSteps;
    std::vector<const Raw*> good;
    for (const Raw& raw : tail) {
        Line line = parseLine(raw.text);
        bool ok = false;
        if (line.kind == Line::Kind::Begin && line.entry.id >= m_state.nextId) {
            m_state.nextId = line.entry.id + 1;
            ++m_sinceCheckpoint;
            m_cache[line.entry.id] = std::move(line.entry);
            ok = true;
        } else if (line.kind == Line::Kind::Checkpoint) {
            ok = true; // a checkpoint passed over: its lines give what it says
        } else if (line.kind == Line::Kind::Mark) {
            const auto it = m_cache.find(line.entry.id);
            if (it != m_cache.end() && it->second.state == Entry::State::Started) {
                it->second.state = line.entry.state;
                it->second.recordsWritten = line.entry.recordsWritten;
                it->second.recordsTotal = line.entry.recordsTotal;
                ok = true;
            } else {
                line.damagedId = line.entry.id; // the mark of a step set aside, or twice
            }
        }
        if (ok) {
            good.push_back(&raw);
        } else {
            damaged.push_back(&raw);
            if (line.damagedId != 0)
                damagedSteps.insert(line.damagedId);
        }
    }
    if (damaged.empty() && whole == size)
        return;

    std::size_t asideBytes = static_cast<std::size_t>(size - whole);
    for (const Raw* raw : damaged)
        asideBytes += static_cast<std::size_t>(raw->overlong) + raw->text.size() + 1;
    std::string steps;
    for (const std::uint64_t id : damagedSteps)
        steps += (steps.empty() ? "" : ", ") + std::to_string(id);
    const std::string what =
        damaged.empty()
            ? "ended in " + plural(asideBytes, "byte", "bytes") +
                  " that are not a whole entry (a write cut short, or bytes another program "
                  "added)"
            : "held " + plural(damaged.size(), "damaged line", "damaged lines") +
                  (steps.empty() ? std::string() : " (of step " + steps + ")") +
                  (whole < size ? " and a torn end" : "") +
                  " (a write cut short, or bytes another program changed)";
    if (m_mode == Mode::ReadOnly || !m_canAppend) {
        notices.push_back("The history " + m_path + " " + what +
                          ". They are not trusted; the steps after them are kept.");
        return;
    }

    // Kept aside for whoever wants to look, and cut from the history, so that the whole lines
    // after a damaged one stay undoable and new entries follow the last good one.
    const std::string aside = m_path + ".set-aside";
    std::vector<AsidePiece> asideText;
    for (const Raw* raw : damaged) {
        if (raw->overlong > 0)
            asideText.push_back({std::string(), raw->offset, raw->offset + raw->overlong + 1});
        else
            asideText.push_back({raw->text + "\n"});
    }
    if (whole < size)
        asideText.push_back({std::string(), whole, size});
    // Said to be set aside only once it is: when the copy cannot be written whole (a full
    // disk), nothing is cut from the history, which stays off until it can be.
    if (const std::string why = appendWhole(aside, asideText, reader); !why.empty()) {
        turnOff("the history " + m_path + " " + what + ", which could not be set aside in " +
                aside + ": " + why);
        notices.push_back("The history " + m_path + " " + what +
                          ". They are not trusted, and could not be set aside in " + aside + " (" +
                          why + "), so they stay where they are and the history is off.");
        return;
    }
    if (damaged.empty()) {
        if (::ftruncate(m_descriptor, static_cast<off_t>(whole)) != 0)
            turnOff("cannot mend " + m_path + ": " + systemReason(errno));
    } else {
        // Written beside it and moved over it, so that a stop in between loses nothing.
        const std::int64_t firstBad = damaged.front()->offset;
        std::string contents;
        if (!reader.read(0, firstBad, contents)) {
            turnOff("cannot mend " + m_path + ": " + systemReason(errno));
            return;
        }
        for (const Raw* raw : good) {
            if (raw->offset > firstBad)
                contents += raw->text + "\n";
        }
        const std::string mending = m_path + ".mending";
        ::unlink(mending.c_str());
        const int out = ::open(mending.c_str(),
                               O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool written = out >= 0;
        for (std::size_t done = 0; written && done < contents.size();) {
            const ssize_t put = ::write(out, contents.data() + done, contents.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            written = put > 0;
            done += put > 0 ? static_cast<std::size_t>(put) : 0;
        }
        written = written && ::fsync(out) == 0 && ::rename(mending.c_str(), m_path.c_str()) == 0;
        if (!written) {
            turnOff("cannot mend " + m_path + ": " + systemReason(errno));
            if (out >= 0)
                ::close(out);
            ::unlink(mending.c_str());
            return;
        }
        const int folder = ::open(folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            (void)::fsync(folder);
            ::close(folder);
        }
        ::close(m_descriptor);
        m_descriptor = out;
    }
    notices.push_back("The history " + m_path + " " + what +
                      ". They are not trusted and were set aside in " + aside +
                      (damaged.empty() ? "." : "; the steps after them are kept."));
}

RomStatus ImageHistory::openForAppend()
{
    m_lastCheckpoint = {}; // a file made afresh holds no checkpoint yet
    // Made at the first write; never through a link.
    m_descriptor =
        ::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_descriptor < 0) {
        turnOff("the history " + m_path + " cannot be written: " + systemReason(errno));
        return RomStatus::failure(m_offReason);
    }
    struct stat info
    {};
    if (::fstat(m_descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        turnOff("the history " + m_path + " is not a regular file");
        return RomStatus::failure(m_offReason);
    }
    m_canAppend = true;
    return RomStatus::success();
}

// Writes one sealed line and syncs it before returning, so that on success the caller may rely on
// it being in the file. A failure turns the history off and becomes the reason callers report. The
// text must not be empty, since its first character is read.
RomStatus ImageHistory::append(const std::string& text)
{
    if (!isOn())
        return RomStatus::failure(m_offReason);
    if (m_descriptor < 0) {
        if (RomStatus status = openForAppend(); !status.ok())
            return status;
    }
    const std::string whole = sealed(text);
    std::string_view rest = whole;
    // Leaves half a Begin line without its line break, the torn end that load has to deal with.
    // The process ends below, once the half is on disk.
    if (g_stopPoint == StopPoint::InsideEntry && text.front() == 'B')
        rest = rest.substr(0, rest.size() / 2);
    while (!rest.empty()) {
        const ssize_t put = ::write(m_descriptor, rest.data(), rest.size());
        if (put < 0 && errno == EINTR)
            continue;
        // The history is turned off after a partial write, which keeps later lines from being
        // joined to the unfinished one.
        if (put <= 0) {
            turnOff("the history " + m_path + " cannot be written: " + systemReason(errno));
            return RomStatus::failure(m_offReason);
        }
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
    // For a Begin line this is what puts the old bytes on disk before the image loses them.
    if (g_flushing && ::fsync(m_descriptor) != 0) {
        turnOff("the history " + m_path + " cannot be written: " + systemReason(errno));
        return RomStatus::failure(m_offReason);
    }
    if (text.front() == 'B')
        stopHere(StopPoint::InsideEntry);
    return RomStatus::success();
}

void ImageHistory::maybeCheckpoint()
{
    if (m_sinceCheckpoint < kCheckpointEvery || !isOn() || !m_canAppend)
        return;
    for (const auto& [id, e] : m_cache) {
        if (e.state == Entry::State::Started)
            return; // everything before a checkpoint is settled
    }
    // A delta over the last checkpoint while what the deltas since the last whole one take
    // stays under a few times what a whole one takes: the checkpoints then grow with what
    // changed, not with the stacks, and the whole ones cost at most a quarter of the deltas.
    const std::string whole = checkpointLine(m_state);
    std::string text = whole;
    bool delta = false;
    const std::int64_t at = m_descriptor >= 0 ? LineReader(m_descriptor).size() : -1;
    if (m_lastCheckpoint.offset >= 0 && at > m_lastCheckpoint.offset &&
        m_lastCheckpoint.chain < kLongestCheckpointChain) {
        std::string over =
            deltaCheckpointLine(m_state, m_lastCheckpoint.state, m_lastCheckpoint.offset);
        if (m_lastCheckpoint.deltaBytes + over.size() < 4 * m_lastCheckpoint.wholeSize) {
            text = std::move(over);
            delta = true;
        }
    }
    if (append(text).ok()) {
        m_sinceCheckpoint = 0;
        m_cache.clear(); // what is before a checkpoint is read from the file when wanted
        if (at < 0) {
            m_lastCheckpoint = {};
        } else if (delta) {
            m_lastCheckpoint.state = m_state;
            m_lastCheckpoint.offset = at;
            m_lastCheckpoint.deltaBytes += text.size();
            ++m_lastCheckpoint.chain;
        } else {
            m_lastCheckpoint = LastCheckpoint{m_state, at, text.size(), 0, 0};
        }
    }
}

std::optional<ImageHistory::LastCheckpoint>
ImageHistory::resolveCheckpoint(const LineReader& reader, Line line, std::int64_t offset,
                                std::size_t size) const
{
    // The deltas back to a whole checkpoint, each before the one that names it.
    std::vector<std::pair<Line, std::size_t>> deltas;
    std::int64_t at = offset;
    while (line.delta.previous >= 0) {
        if (static_cast<int>(deltas.size()) >= kLongestCheckpointChain || line.delta.previous >= at)
            return std::nullopt;
        const std::int64_t previous = line.delta.previous;
        deltas.emplace_back(std::move(line), size);
        // The line at previous, read a little at a time: a delta is short.
        std::string text;
        const std::int64_t end = reader.size();
        for (std::int64_t length = 512;; length *= 2) {
            if (!reader.read(previous, std::min(previous + length, end), text))
                return std::nullopt;
            if (const auto newline = text.find('\n'); newline != std::string::npos) {
                text.resize(newline);
                break;
            }
            if (previous + length >= end || length > kLongestLine)
                return std::nullopt;
        }
        line = parseLine(text);
        if (line.kind != Line::Kind::Checkpoint)
            return std::nullopt;
        at = previous;
        size = text.size();
    }
    LastCheckpoint found{std::move(line.checkpoint), offset, size, 0, 0};
    for (auto it = deltas.rbegin(); it != deltas.rend(); ++it) {
        if (!applyDelta(found.state, it->first.delta, it->first.checkpoint))
            return std::nullopt;
        found.deltaBytes += it->second;
        ++found.chain;
    }
    return found;
}

RomStatus ImageHistory::writeEntry(RomFile& rom, Entry entry)
{
    entry.id = m_state.nextId;
    entry.time = nowUtc();
    entry.state = Entry::State::Started;
    const bool journaled = isOn() && append(beginLine(entry)).ok();
    if (!journaled && !m_writesWithout)
        return RomStatus::failure(m_offReason);
    if (journaled) {
        ++m_state.nextId;
        ++m_sinceCheckpoint;
    }
    stopHere(StopPoint::AfterBegin);
    for (std::size_t i = 0; i < entry.spans.size(); ++i) {
        if (RomStatus status = rom.write(entry.spans[i].position, entry.spans[i].after);
            !status.ok()) {
            // Never left half written when it can be helped: every run written, the one that
            // failed part-way included, gets its old bytes back from the step. The step is then
            // settled at once, as an open would settle it: dropped when everything was put back,
            // and offered to be finished or rolled back only when even that failed.
            for (std::size_t j = 0; j <= i; ++j)
                (void)rom.write(entry.spans[j].position, entry.spans[j].before);
            (void)rom.sync();
            if (journaled) {
                std::vector<std::string> ignored;
                Entry& kept = m_cache[entry.id] = entry;
                settle(rom, kept, ignored);
                applyToStacks(kept);
                findRecovery(rom);
            }
            return status;
        }
        if (static_cast<int>(i + 1) == g_stopCount)
            stopHere(StopPoint::AfterSpanWrite);
    }
    if (g_flushing) {
        if (RomStatus status = rom.sync(); !status.ok())
            return status;
    }
    stopHere(StopPoint::AfterImageWrite);
    m_lastWritten = entry;
    if (!journaled)
        return RomStatus::success(); // history off: written as before, not undoable
    entry.state = Entry::State::Done;
    if (!append(markLine(entry)).ok()) {
        entry.state = Entry::State::Started;
        m_cache[entry.id] = entry;
        return RomStatus::success(); // the image holds it; the next open settles the entry
    }
    m_lastWritten = entry;
    applyToStacks(entry);
    m_cache[entry.id] = std::move(entry);
    maybeCheckpoint();
    return RomStatus::success();
}

// Turns a set of writes into an entry that holds just the bytes that differ. The old bytes are
// read for the whole set before writeEntry changes the image, and a failed read returns with
// nothing written.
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
        // Cleared so that the last written step does not seem to belong to this commit.
        m_lastWritten.reset();
        return RomStatus::success(); // the image holds these bytes already
    }
    return writeEntry(rom, std::move(entry));
}

// A line start at or a little before the Begin line of the first step whose id is at least id:
// the Begin lines stand in the order of their ids, so a binary search over the file's bytes
// finds it in a few reads.
std::int64_t ImageHistory::searchStart(std::uint64_t id) const
{
    // With steps 1 to 1000 and id 700, a probe that meets step 500 moves low past that line, and
    // one that meets step 750 pulls high down. The caller then reads forward from low.
    const LineReader reader(m_descriptor);
    std::int64_t low = 0; // a line start; no step of at least id begins before it
    std::int64_t high = reader.size();
    // Below this distance a plain read forward takes over from the search.
    constexpr std::int64_t kNear = 64 * 1024;
    while (high - low > kNear) {
        const std::int64_t middle = low + (high - low) / 2;
        // The middle usually falls inside a line, so the probe starts at the next line start.
        ForwardLines lines(reader, reader.lineStartAtOrAfter(middle));
        std::string text;
        std::int64_t at = 0;
        std::uint64_t found = 0;
        // Marks and checkpoints give 0 and are skipped until a Begin line turns up or the range
        // ends.
        while (lines.next(text, at) && at < high && (found = beginId(text)) == 0) {
        }
        // low moves to the start of the line after the step found. When no Begin line starts
        // between the middle and high, the wanted one must lie before the middle, so high moves
        // just as it does for an id that is too large.
        if (found != 0 && found < id)
            low = lines.position();
        else
            high = middle;
    }
    return low;
}

// Looks in the cache, then in the file, and keeps what it reads. Null means id 0, no file, or a
// step that is absent or does not parse. The pointer leads into the cache and lasts until a
// checkpoint clears it.
const Entry* ImageHistory::find(std::uint64_t id) const
{
    if (const auto cached = m_cache.find(id); cached != m_cache.end())
        return &cached->second;
    if (m_descriptor < 0 || id == 0)
        return nullptr;
    const LineReader reader(m_descriptor);
    std::optional<Entry> entry;
    ForwardLines lines(reader, searchStart(id));
    std::string text;
    std::int64_t at = 0;
    while (lines.next(text, at)) {
        const std::uint64_t begin = beginId(text);
        if (!entry) {
            // Ids rise through the file, so a larger one means the step is not there. Marks give 0
            // and do not end the search.
            if (begin > id)
                break;
            if (begin == id) {
                Line line = parseLine(text);
                if (line.kind != Line::Kind::Begin)
                    return nullptr; // damaged
                entry = std::move(line.entry);
            }
            continue;
        }
        if (begin != 0)
            break; // its mark comes before the next step
        const Line line = parseLine(text);
        if (line.kind == Line::Kind::Mark && line.entry.id == id) {
            entry->state = line.entry.state;
            entry->recordsWritten = line.entry.recordsWritten;
            entry->recordsTotal = line.entry.recordsTotal;
            break;
        }
    }
    if (!entry)
        return nullptr;
    if (entry->state == Entry::State::Started) {
        // A step before a checkpoint is settled: its mark was written again later, after a
        // damaged one was set aside. The steps looked up are those of the stacks.
        const auto& waiting = m_state.interrupted;
        entry->state = std::find(waiting.begin(), waiting.end(), id) != waiting.end()
                           ? Entry::State::Interrupted
                           : Entry::State::Done;
    }
    // The state is settled by now, so a step looked up here does not hold off the next checkpoint.
    return &(m_cache[id] = std::move(*entry));
}

// Returns the steps in the order of ids, or an empty list when one of them cannot be read, so a
// caller compares the sizes. The ids must not repeat, as each entry is moved out of the map once.
std::vector<Entry> ImageHistory::loadSteps(const std::vector<std::uint64_t>& ids) const
{
    std::map<std::uint64_t, Entry> wanted;
    // Ordered, so its first element is the smallest id and the place to start reading.
    std::set<std::uint64_t> missing;
    for (const std::uint64_t id : ids) {
        if (const auto cached = m_cache.find(id); cached != m_cache.end())
            wanted[id] = cached->second;
        else
            missing.insert(id);
    }
    if (!missing.empty() && m_descriptor >= 0) {
        // One pass over the file from the first of them.
        const LineReader reader(m_descriptor);
        ForwardLines lines(reader, searchStart(*missing.begin()));
        std::string text;
        std::int64_t at = 0;
        // Runs to the end of the file, since a mark that was written again can stand far behind
        // its step.
        while (lines.next(text, at)) {
            if (const std::uint64_t id = beginId(text); id != 0) {
                if (missing.count(id) != 0) {
                    Line line = parseLine(text);
                    if (line.kind == Line::Kind::Begin) {
                        line.entry.state = Entry::State::Done; // unless a mark says otherwise
                        wanted[id] = std::move(line.entry);
                    }
                }
            } else if (!text.empty() && text[0] == 'I') {
                // Only interrupted marks are parsed. The ids come from the undo stack, where a
                // step is either done, as assumed above, or interrupted.
                const Line line = parseLine(text);
                if (const auto it = wanted.find(line.entry.id);
                    line.kind == Line::Kind::Mark && it != wanted.end()) {
                    it->second.state = line.entry.state;
                    it->second.recordsWritten = line.entry.recordsWritten;
                    it->second.recordsTotal = line.entry.recordsTotal;
                }
            }
        }
    }
    std::vector<Entry> steps;
    steps.reserve(ids.size());
    for (const std::uint64_t id : ids) {
        const auto it = wanted.find(id);
        if (it == wanted.end())
            return {}; // a step that cannot be read
        steps.push_back(std::move(it->second));
    }
    return steps;
}

// Reads the file from its first byte, past the checkpoints, and returns the steps in file order
// whatever their state. A later mark of the same step replaces an earlier one.
std::vector<Entry> ImageHistory::readAll() const
{
    std::vector<Entry> all;
    if (m_descriptor < 0)
        return all;
    const LineReader reader(m_descriptor);
    // Id to index in the list; an index stays valid while the vector grows, where a pointer would
    // not.
    std::map<std::uint64_t, std::size_t> at;
    ForwardLines lines(reader, 0);
    std::string text;
    std::int64_t offset = 0;
    while (lines.next(text, offset)) {
        Line line = parseLine(text);
        if (line.kind == Line::Kind::Begin) {
            at[line.entry.id] = all.size();
            all.push_back(std::move(line.entry));
        } else if (line.kind == Line::Kind::Mark && at.count(line.entry.id) != 0) {
            Entry& e = all[at[line.entry.id]];
            e.state = line.entry.state;
            e.recordsWritten = line.entry.recordsWritten;
            e.recordsTotal = line.entry.recordsTotal;
        }
    }
    for (Entry& e : all) {
        if (const auto cached = m_cache.find(e.id); cached != m_cache.end())
            e.state = cached->second.state; // settled in memory by a history that cannot write
    }
    return all;
}

// Keeps a reference to the history, which must outlive it. Without a history file there are no
// lines, and next returns false at once.
StepReader::StepReader(const ImageHistory& history) : m_history(history)
{
    if (history.m_descriptor >= 0) {
        // Kept as a member because m_lines goes on reading through it.
        m_reader = std::make_unique<LineReader>(history.m_descriptor);
        // A torn end is no step.
        m_lines = std::make_unique<BackwardLines>(*m_reader, m_reader->wholeEnd());
    }
}

StepReader::~StepReader() = default;

// Gives the steps newest first, leaving out those that were dropped or are not settled. Marks met
// on the way are held until the step they belong to turns up.
bool StepReader::next(Entry& entry)
{
    if (!m_lines)
        return false;
    std::int64_t start = 0;
    std::string text;
    while (m_lines->previous(text, start)) {
        if (text.empty())
            continue;
        if (text[0] != 'B') {
            // A mark stands after its entry: read first when reading backwards.
            if (std::string_view("DXUI").find(text[0]) != std::string_view::npos) {
                // emplace keeps the first mark met for an id, which in this direction is the one
                // written last.
                Line line = parseLine(text);
                if (line.kind == Line::Kind::Mark)
                    m_marks.emplace(line.entry.id, std::move(line.entry));
            }
            continue;
        }
        Line line = parseLine(text);
        // A Begin line that does not parse is passed over, and reading goes on with older steps.
        if (line.kind != Line::Kind::Begin)
            continue;
        Entry& e = line.entry;
        const auto cached = m_history.m_cache.find(e.id);
        const auto mark = m_marks.find(e.id);
        // The cache comes before the mark in the file, since it also holds outcomes that could not
        // be written.
        const Entry* settled = cached != m_history.m_cache.end() ? &cached->second
                               : mark != m_marks.end()           ? &mark->second
                                                                 : nullptr;
        if (settled) {
            e.state = settled->state;
            e.recordsWritten = settled->recordsWritten;
            e.recordsTotal = settled->recordsTotal;
        }
        // Dropped once used, so that the map holds just the marks whose steps have not been
        // reached.
        if (mark != m_marks.end())
            m_marks.erase(mark);
        if (isListed(e.state)) {
            entry = std::move(e);
            return true;
        }
    }
    return false;
}

} // namespace tervik::history
