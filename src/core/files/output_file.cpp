/*
 * Writes a new file whole or leaves the name as it was, after checking that it may be written at
 * all. writeNewFile asks refusalToWrite first and then takes one of two ways: a free name is
 * created directly, an existing one is replaced by renaming a finished temporary file over it.
 * Both ways go through fill, which flushes before it closes. Functions that return a string use
 * the empty one for success and a reason otherwise.
 */
#include "core/files/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervik::files {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of 0
// sets no errno, hence the EIO, which gives the caller a reason to report.
bool writeAll(int fd, std::span<const Byte> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes both parts, flushes and closes; the system's reason when any of it fails.
std::string fill(int fd, std::span<const Byte> head, std::span<const Byte> body)
{
    std::string why;
    if (!writeAll(fd, head) || !writeAll(fd, body) || ::fsync(fd) != 0)
        why = std::strerror(errno);
    // The descriptor is closed even after a failure. An error from close counts as well, but does
    // not replace an earlier reason.
    if (::close(fd) != 0 && why.empty())
        why = std::strerror(errno);
    return why;
}

} // namespace

// Probes both kinds of lock, because on Linux flock and record locks don't see each other. A file
// that cannot be opened counts as not locked.
bool isLockedByAnother(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool locked = false;
    // Zeroed fields matter: a start and length of 0 cover the whole file, and the F_OFD commands
    // require l_pid to be 0.
    struct flock record
    {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    // This asks without locking: the kernel fills in a conflicting lock, or sets F_UNLCK when
    // there is none. Asking for a write lock finds readers' locks too.
    if (::fcntl(fd, F_OFD_GETLK, &record) == 0 && record.l_type != F_UNLCK)
        locked = true;
    if (!locked) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            locked = errno == EWOULDBLOCK;
        else
            (void)::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return locked;
}

std::string refusalToWrite(const std::string& path, const OutputRules& rules)
{
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0) {
        // A name that does not exist yet, or a link to nothing (which the new file replaces).
        struct stat link
        {};
        if (::lstat(path.c_str(), &link) == 0 && !rules.force)
            return "it exists already (--force writes over it)";
        return std::string();
    }
    // Compared by device and inode, so another name or a link is recognised. This stands before
    // the look at force, which therefore cannot lift it.
    for (const std::string& input : rules.inputs) {
        struct stat other
        {};
        if (::stat(input.c_str(), &other) == 0 && other.st_dev == info.st_dev &&
            other.st_ino == info.st_ino)
            return input == path ? "it is one of the files this command reads, which is never "
                                   "written over"
                                 : "it is " + input +
                                       ", one of the files this command reads, which is never "
                                       "written over";
    }
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (isLockedByAnother(path))
        return "another program holds a lock on it (an editor has it open), so it is never "
               "written over";
    if (!rules.force)
        return "it exists already (--force writes over it)";
    return std::string();
}

std::string writeNewFile(const std::string& path, std::span<const Byte> head,
                         std::span<const Byte> body, const OutputRules& rules)
{
    if (std::string why = refusalToWrite(path, rules); !why.empty())
        return why;
    struct stat info
    {};
    // lstat sees a link to nothing as existing and sends it to the rename below, which replaces
    // the link; O_EXCL would refuse it.
    if (::lstat(path.c_str(), &info) != 0) {
        // A new name: made here and nowhere else, and gone again when the write fails.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return errno == EEXIST ? "it exists already (--force writes over it)"
                                   : std::strerror(errno);
        std::string why = fill(fd, head, body);
        if (!why.empty())
            ::unlink(path.c_str());
        return why;
    }
    // Replacing a file: a whole new one beside it, moved over it, so that a failure half-way
    // leaves the old one as it was.
    std::string temporary = folderOf(path) + "/.tervik-new-XXXXXX";
    // mkostemp writes the chosen name into the string. The same folder keeps the rename within one
    // file system.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    // mkostemp creates the file with mode 0600. The mask can only be read by setting it, so it is
    // put straight back; a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    std::string why = fill(fd, head, body);
    if (why.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        ::unlink(temporary.c_str());
        return why;
    }
    // Flushing the folder makes the rename itself last. The new file is already in place, so a
    // failure here is not reported.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return std::string();
}

std::string writeNewFile(const std::string& path, std::span<const Byte> bytes,
                         const OutputRules& rules)
{
    return writeNewFile(path, std::span<const Byte>(), bytes, rules);
}

} // namespace tervik::files
