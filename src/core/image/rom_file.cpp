/*
 * Opens an image file, decides whether a copier header precedes the game image, and then reads and
 * writes it in place through one descriptor. open checks and locks the file, identify settles the
 * layout, and from then on fileOffset turns each position into a file offset for read and write.
 * Those two compare the range with the file's current size on every call, so a file shortened by
 * another program is reported and a write does not lengthen it. commit is the way in for a whole
 * step: it first makes sure the path still names the opened file, then uses the journal if one is
 * set. The descriptor, the header flag and the opened size belong together, and takeOver exchanges
 * them as a set.
 */
#include "core/image/rom_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervik {

namespace {

std::string systemReason(int error)
{
    return std::strerror(error);
}

// Reads exactly bytes.size() bytes at offset, or fewer at the end of the file; the rest is 0.
bool readAt(int descriptor, std::int64_t offset, std::span<Byte> bytes, std::string& reason)
{
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated, and a return of 0 means the end of the file.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(descriptor, bytes.data() + done, bytes.size() - done, offset + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            reason = systemReason(errno);
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    std::fill(bytes.begin() + done, bytes.end(), Byte{0});
    return true;
}

// A title that would lie past the end of the file does not match, because readAt fills the missing
// bytes with 0; a failed read also counts as no title. That lets identify probe 0x40FFC0 in a 3
// MiB image.
bool titleAt(int descriptor, std::int64_t offset)
{
    std::array<Byte, RomFile::kTitle.size()> bytes{};
    std::string ignored;
    if (!readAt(descriptor, offset, bytes, ignored))
        return false;
    return std::equal(bytes.begin(), bytes.end(), RomFile::kTitle.begin(), RomFile::kTitle.end(),
                      [](Byte b, char c) { return b == static_cast<Byte>(c); });
}

} // namespace

RomFile::Opened RomFile::open(const std::string& path, Access access)
{
    const auto refused = [&path](const std::string& why) {
        return Opened{nullptr, "Could not open " + path + ": " + why + "."};
    };

    const bool writing = access == Access::ReadWrite;
    // Non-blocking, so that a FIFO given as an image is refused below instead of waited on.
    const int descriptor =
        ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return refused(systemReason(errno));

    // From here on the descriptor belongs to a RomFile, which closes it when refused.
    struct stat info
    {};
    if (::fstat(descriptor, &info) != 0) {
        // Saved first, since close may change errno before the reason is put into words.
        const int error = errno;
        ::close(descriptor);
        return refused(systemReason(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return refused(S_ISDIR(info.st_mode) ? "it is a folder, not a regular file"
                                             : "it is not a regular file");
    }
    if (info.st_size > kLargestFile) {
        ::close(descriptor);
        return refused("it is " + std::to_string(info.st_size) +
                       " bytes, more than any image of the game can be (at most 16 MiB and a " +
                       "512-byte copier header)");
    }
    (void)::fcntl(descriptor, F_SETFL, 0); // a regular file: blocking reads and writes as usual
    // Locks keep writers apart; a file opened only to be read takes none, so that it can be
    // compared while the editor has it open.
    if (writing && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            return refused("another program holds a lock on it");
        return refused(systemReason(error));
    }
    // The POSIX kind (fcntl, lockf), held by this open file description rather than by the
    // process, so that it conflicts with every other open of the file, ours included.
    struct flock record
    {};
    // The empty braces above also leave l_pid at 0, which the open-file-description lock commands
    // require.
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    record.l_start = 0;
    record.l_len = 0; // the whole file, however long
    if (writing && ::fcntl(descriptor, F_OFD_SETLK, &record) != 0) {
        const int error = errno;
        ::close(descriptor);
        // POSIX allows either error for a lock that conflicts with another holder's.
        if (error == EAGAIN || error == EACCES)
            return refused("another program holds a lock on it");
        return refused(systemReason(error));
    }

    const Identity identity = identify(
        info.st_size, [descriptor](std::int64_t offset) { return titleAt(descriptor, offset); });
    // From here the RomFile owns the descriptor, so the refusal below needs no close: the
    // destructor does it when file goes out of scope.
    std::unique_ptr<RomFile> file(new RomFile(path, descriptor, identity.layout));
    file->m_headerRule = identity.headerRule;
    file->m_headerless = identity.headerless;
    // fileOffset depends on m_headerless, which must therefore be set before this. The minimum is
    // 1436763 bytes with a copier header and 1436251 without.
    const std::int64_t needed = file->fileOffset(kLastEditedPosition) + 1;
    const std::int64_t size = file->size();
    if (size < needed) {
        return Opened{nullptr, "Could not open " + path + ": it is too short for an EarthBound " +
                                   "image. It has " + std::to_string(size) +
                                   " bytes; the editors need at least " + std::to_string(needed) +
                                   "."};
    }
    // The length pastTheEnd later compares with to tell a shortened file from a position that was
    // outside all along.
    file->m_openedSize = size;
    return Opened{std::move(file), std::string()};
}

RomFile::Identity RomFile::identify(std::int64_t size,
                                    const std::function<bool(std::int64_t)>& titleAt)
{
    // The title in either header, after a copier header or at the very start; then the size,
    // which has a copier header when it is a whole number of 32 KiB and 512 bytes.
    Identity id;
    // The first match wins: the header at 0xFFC0 is tried before the one at 0x40FFC0, and in each
    // case the place after a copier header before the bare one.
    for (const std::int64_t title : {kTitleGameOffset, kExHiRomTitleGameOffset}) {
        if (id.layout != ImageLayout::Unrecognised)
            break;
        if (titleAt(kCopierHeaderSize + title))
            id.layout = ImageLayout::CopierHeader;
        else if (titleAt(title))
            id.layout = ImageLayout::NoCopierHeader;
    }
    // 3,145,728 bytes leave a remainder of 0 and say there is no copier header; 3,146,240 leave
    // 512 and say there is one. Any other remainder says nothing, and then no disagreement is
    // recorded.
    constexpr std::int64_t kBank = 32 * 1024;
    const bool sizeSaysHeader = size % kBank == kCopierHeaderSize;
    const bool sizeSaysNone = size % kBank == 0;
    if (id.layout == ImageLayout::CopierHeader && sizeSaysNone)
        id.headerRule = "by the internal title; the size (" + std::to_string(size) +
                        " bytes, a whole number of 32 KiB) says there is none";
    else if (id.layout == ImageLayout::NoCopierHeader && sizeSaysHeader)
        id.headerRule = "by the internal title; the size (" + std::to_string(size) +
                        " bytes, a whole number of 32 KiB and 512) says there is one";
    else if (id.layout == ImageLayout::Unrecognised && sizeSaysNone)
        id.headerRule = "by the size (" + std::to_string(size) +
                        " bytes, a whole number of 32 KiB): none; no internal title was found";
    // Without a title, the size tells where the game image starts.
    id.headerless = id.layout == ImageLayout::NoCopierHeader ||
                    (id.layout == ImageLayout::Unrecognised && sizeSaysNone);
    // An untitled file of 3,000,000 bytes fits neither size rule and is treated as having a copier
    // header. The layout stays Unrecognised for untitled files either way, so offsets must go by
    // headerless and not by the layout.
    return id;
}

// Expects the size without the copier header; callers subtract the 512 bytes first.
bool RomFile::isGameSizeRecognised(std::int64_t game)
{
    constexpr std::int64_t kMiB = 1024 * 1024;
    return game == 3 * kMiB || game == 4 * kMiB || game == 6 * kMiB;
}

RomFile::RomFile(std::string path, int descriptor, ImageLayout layout)
    : m_path(std::move(path)), m_descriptor(descriptor), m_layout(layout)
{}

// Called once a range has been found to reach past the end. It asks for the size again to choose
// the outcome: Shortened if bytes were lost since opening, otherwise a plain failure.
RomStatus RomFile::pastTheEnd() const
{
    const std::int64_t now = size();
    if (now < m_openedSize) {
        return RomStatus::shortened(m_path + " is now " + std::to_string(now) +
                                    " bytes, shorter than when it was opened");
    }
    return RomStatus::failure("the position lies outside the file, whose length never changes");
}

RomStatus RomFile::checkLength() const
{
    if (size() < fileOffset(kLastEditedPosition) + 1)
        return pastTheEnd();
    return RomStatus::success();
}

RomStatus RomFile::checkStillAtPath() const
{
    struct stat mine
    {};
    struct stat now
    {};
    // fstat follows the descriptor to the file that was opened, while stat follows the path to
    // whatever bears the name now. A new file renamed over the path therefore shows up as a
    // difference, but an edit made in place does not.
    if (::fstat(m_descriptor, &mine) != 0)
        return RomStatus::failure(systemReason(errno));
    if (::stat(m_path.c_str(), &now) != 0 ||
        (mine.st_nlink == 0 && mine.st_dev == now.st_dev && mine.st_ino == now.st_ino)) {
        return RomStatus::replaced(m_path + " was deleted since it was opened, so nothing was "
                                            "written to it");
    }
    // Inode numbers are unique only within one device, so both have to match.
    if (mine.st_dev != now.st_dev || mine.st_ino != now.st_ino) {
        return RomStatus::replaced(m_path + " was replaced by another file since it was opened "
                                            "(a patcher or a copy wrote a new file over the "
                                            "name), so nothing was written to the old one");
    }
    return RomStatus::success();
}

RomStatus RomFile::commit(const WriteSet& set)
{
    if (RomStatus still = checkStillAtPath(); !still.ok())
        return still;
    // The journal takes over the whole step. It has to store the bytes with write(), because a
    // call to commit() would lead straight back to it.
    if (m_journal)
        return m_journal->commit(*this, set);
    // Stops at the first write that fails; the writes before it stay in the file.
    for (const PendingWrite& w : set.writes) {
        if (RomStatus status = write(w.position, w.bytes); !status.ok())
            return status;
    }
    return RomStatus::success();
}

RomStatus RomFile::sync()
{
    // pwrite may leave the bytes in the system's cache; fdatasync waits until they have reached
    // the device.
    if (::fdatasync(m_descriptor) != 0)
        return RomStatus::failure(systemReason(errno));
    return RomStatus::success();
}

// Swapping leaves each descriptor with exactly one owner, so each is closed once, and the locks
// move along with it. m_journal is not exchanged: this object keeps the journal it had.
void RomFile::takeOver(RomFile& other)
{
    std::swap(m_path, other.m_path);
    std::swap(m_openedSize, other.m_openedSize);
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_layout, other.m_layout);
    std::swap(m_headerless, other.m_headerless);
    std::swap(m_headerRule, other.m_headerRule);
}

bool RomFile::isFileAt(const std::string& path) const
{
    struct stat mine
    {};
    struct stat other
    {};
    // Comparing device and inode makes a symbolic or hard link to the opened file count as the
    // same file. If either call fails, the answer is false.
    return ::fstat(m_descriptor, &mine) == 0 && ::stat(path.c_str(), &other) == 0 &&
           mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

RomFile::~RomFile()
{
    ::close(m_descriptor); // also releases the lock
}

bool RomFile::isSizeRecognised() const
{
    return isGameSizeRecognised(size() - (m_headerless ? 0 : kCopierHeaderSize));
}

std::int64_t RomFile::fileOffset(RomPosition position) const
{
    // Positions are numbered from 1 and count a copier header even when the file has none.
    // Position 513 gives 512 with the header and 0 without; in a bare image position 1 gives -512,
    // which read fills with 0 and write refuses.
    const std::int64_t headerless = m_headerless ? kCopierHeaderSize : 0;
    return std::int64_t{position.value()} - 1 - headerless;
}

std::int64_t RomFile::size() const
{
    struct stat info
    {};
    // A failed call counts as a length of 0, so read and write refuse any non-empty range inside
    // the file instead of going ahead.
    if (::fstat(m_descriptor, &info) != 0)
        return 0;
    return info.st_size;
}

Byte RomFile::ReadRomByte(RomPosition position) const
{
    // The status is dropped because read leaves 0 on failure. A caller that must tell a stored 0
    // from a failed read has to use read itself.
    Byte value = 0;
    (void)read(position, std::span<Byte>(&value, 1));
    return value;
}

RomStatus RomFile::WriteRomByte(RomPosition position, Byte value)
{
    return write(position, std::span<const Byte>(&value, 1));
}

RomStatus RomFile::read(RomPosition first, std::span<Byte> bytes) const
{
    std::fill(bytes.begin(), bytes.end(), Byte{0});
    std::int64_t offset = fileOffset(first);
    std::span<Byte> inside = bytes;
    if (offset < 0) {
        // Positions before the start of the file read as 0.
        const auto skipped =
            static_cast<std::size_t>(std::min<std::int64_t>(-offset, bytes.size()));
        // For four bytes from position 511 of a bare image the offset is -2: the first two stay 0
        // and the other two come from file offset 0. The minimum above keeps the skip within the
        // span when the whole range lies before the start.
        inside = bytes.subspan(skipped);
        offset = 0;
    }
    if (inside.empty())
        return RomStatus::success();
    if (offset + static_cast<std::int64_t>(inside.size()) > size()) {
        // Zeros here would show as if they were the data.
        return pastTheEnd();
    }
    std::string reason;
    if (!readAt(m_descriptor, offset, inside, reason)) {
        // Part of the range may have been read before the error, so it is cleared again.
        std::fill(bytes.begin(), bytes.end(), Byte{0});
        return RomStatus::failure(reason);
    }
    return RomStatus::success();
}

RomStatus RomFile::readGameImage(std::vector<Byte>& game) const
{
    constexpr RomPosition kGameStart{513};
    // A file of 3,146,240 bytes with a copier header gives 3,145,728 bytes. The lower limit of 0
    // gives an empty image when the file has shrunk to less than its header.
    game.assign(
        static_cast<std::size_t>(std::max<std::int64_t>(size() - fileOffset(kGameStart), 0)),
        Byte{0});
    return read(kGameStart, game);
}

RomStatus RomFile::write(RomPosition first, std::span<const Byte> bytes)
{
    const std::int64_t offset = fileOffset(first);
    const auto end = offset + static_cast<std::int64_t>(bytes.size());
    if (offset < 0)
        return RomStatus::failure("the position lies outside the file, whose length never changes");
    // The whole range is checked before the first byte is stored, because pwrite past the end
    // would lengthen the file.
    if (end > size())
        return pastTheEnd();

    std::size_t done = 0;
    while (done < bytes.size()) {
        // May store fewer bytes than asked, hence the loop. An error after such a partial write
        // leaves the first done bytes changed. On a file opened ReadOnly the system refuses this
        // call, which is what makes writes to it fail.
        const ssize_t put =
            ::pwrite(m_descriptor, bytes.data() + done, bytes.size() - done, offset + done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return RomStatus::failure(systemReason(errno));
        }
        done += static_cast<std::size_t>(put);
    }
    return RomStatus::success();
}

} // namespace tervik
