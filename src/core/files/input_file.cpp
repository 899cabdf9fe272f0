/*
 * Reads a whole regular file into memory under a size limit, or words a sentence that says why
 * not. readInputFile opens first and then asks the open descriptor for type and size, so the
 * checks concern the very file that is read. The reported size only picks the first buffer; the
 * read loop enforces the limit by itself. ok is set at the very end, after the buffer is cut to
 * what was read.
 */
#include "core/files/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervik::files {

namespace {

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Commas go in from the right, so the places still to come don't shift: 1234567 becomes 1234,567
// and then 1,234,567.
std::string grouped(std::size_t value)
{
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

} // namespace

std::string bytesText(std::size_t count)
{
    std::string text = grouped(count) + " bytes";
    constexpr std::size_t kMiB = 1024 * 1024;
    // The MiB part appears for whole multiples alone, so it is never a rounded figure.
    if (count >= kMiB && count % kMiB == 0)
        text += " (" + std::to_string(count / kMiB) + " MiB)";
    return text;
}

Input readInputFile(const std::string& path, std::size_t limit)
{
    Input in;
    const auto refused = [&](const std::string& why) {
        in.error = "Could not read " + path + ": " + why + ".";
        return in;
    };
    // Non-blocking, so that opening a FIFO never waits for a writer; a regular file ignores it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refused(std::strerror(errno));
    struct stat info
    {};
    if (::fstat(fd, &info) != 0) {
        // Kept before close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        return refused(std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        const std::string kind = kindOf(info.st_mode);
        return refused(kind == "not a regular file" ? "it is not a regular file"
                                                    : "it is " + kind + ", not a regular file");
    }
    const auto tooLong = [&] {
        return refused("it holds more than " + bytesText(limit) + ", the most such a file may");
    };
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return tooLong();
    }
    // The file may grow while it is read: never more than one byte past the limit.
    in.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    // The buffer starts one byte longer than the reported size, so a file that keeps its size
    // meets the read that returns 0 without another resize.
    std::size_t done = 0;
    for (;;) {
        if (done == in.bytes.size()) {
            // A buffer filled to limit + 1 bytes proves the file too long, and reading stops
            // there.
            if (done > limit)
                break;
            in.bytes.resize(std::min(limit + 1, in.bytes.size() * 2 + 4096));
        }
        const ssize_t got = ::read(fd, in.bytes.data() + done, in.bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            in.bytes.clear();
            return refused(std::strerror(error));
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done > limit) {
        in.bytes.clear();
        return tooLong();
    }
    in.bytes.resize(done);
    in.ok = true;
    return in;
}

} // namespace tervik::files
