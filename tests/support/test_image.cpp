/*
 * Builds game image files in temporary folders and reads or changes them there. No copy of the
 * contents stays in memory: each put and each read opens the file afresh, so a test sees whatever
 * the program under test has written since. Positions count from 1 and are turned into file
 * offsets in one place, offsetOf, which allows for an image without the copier header. The other
 * two classes change the surroundings of a test for as long as they live, one the process's file
 * size limit, the other a folder on disk.
 */
#include "test_image.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>

namespace tervik::testing {

namespace {

// The two offsets differ by 0x200, the 512 bytes of the copier header.
constexpr std::int64_t kTitleOffsetWithHeader = 0x101C0;
constexpr std::int64_t kTitleOffsetWithoutHeader = 0xFFC0;
constexpr std::string_view kTitle = "EARTH BOUND          ";

// mkdtemp writes the unique name over the X characters in place, so the pattern must be a writable
// string, and it holds the finished path afterwards.
std::string makeFolder()
{
    // A TMPDIR that is set but empty counts as unset; otherwise the folder would land in the root
    // directory.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tervik-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void writeAt(const std::string& path, std::int64_t offset, std::span<const Byte> bytes)
{
    // Opening for both reading and writing keeps the existing contents; opening for writing alone
    // would empty the file. A missing file is not created.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open or seek leaves the stream in its failed state, so this one check covers those
    // steps too.
    if (!file)
        throw std::runtime_error("cannot write the test image");
}

} // namespace

struct WriteFailure::Saved
{
    rlimit limit{};
    void (*handler)(int) = SIG_DFL;
};

WriteFailure::WriteFailure() : WriteFailure(4096) {}

WriteFailure::WriteFailure(std::uint64_t limit) : m_saved(std::make_unique<Saved>())
{
    if (::getrlimit(RLIMIT_FSIZE, &m_saved->limit) != 0)
        throw std::runtime_error("cannot read the file size limit");
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored before the limit drops, the write returns EFBIG instead.
    m_saved->handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = m_saved->limit;
    // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    tight.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &tight) != 0)
        throw std::runtime_error("cannot lower the file size limit");
}

// Undoes the constructor in reverse: the limit goes back before the signal handler, so a write
// never meets the low limit with the signal active. Both settings belong to the whole process, so
// nested objects must end in reverse order.
WriteFailure::~WriteFailure()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    std::signal(SIGXFSZ, m_saved->handler);
}

TemporaryFolder::TemporaryFolder() : m_path(makeFolder()) {}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

TestImage::TestImage(Kind kind, std::size_t size)
    : m_folder(makeFolder()), m_path(m_folder + "/image.smc"), m_kind(kind)
{
    // An image without the copier header is the 3 MiB of the game image alone.
    if (kind == Kind::NoCopierHeader && size == kFullSize)
        size -= 512;
    std::vector<Byte> contents(size, Byte{0});
    // -1 marks an image without a title and keeps the loop below from running.
    const std::int64_t title = kind == Kind::CopierHeader     ? kTitleOffsetWithHeader
                               : kind == Kind::NoCopierHeader ? kTitleOffsetWithoutHeader
                                                              : -1;
    for (std::size_t i = 0; title >= 0 && i < kTitle.size(); ++i) {
        // A short image gets as much of the title as fits: with the header and a size of 0x101C5,
        // only the first five characters are written.
        if (static_cast<std::size_t>(title) + i < size)
            contents[static_cast<std::size_t>(title) + i] = static_cast<Byte>(kTitle[i]);
    }
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(size));
}

TestImage::TestImage(const std::vector<Byte>& contents)
    : m_folder(makeFolder()), m_path(m_folder + "/image.smc"), m_kind(Kind::CopierHeader)
{
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()),
              static_cast<std::streamsize>(contents.size()));
}

TestImage::~TestImage()
{
    // Both calls report through the error code, so nothing is thrown from the destructor, even if
    // a test has already deleted the file.
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_folder, ignored);
}

// Position 513 is the first byte of the game image: offset 512 behind a copier header, offset 0
// without one. Positions below 513 give a negative offset in an image without the header.
std::int64_t TestImage::offsetOf(RomPosition position) const
{
    return std::int64_t{position.value()} - (m_kind == Kind::NoCopierHeader ? 513 : 1);
}

void TestImage::put(RomPosition position, std::initializer_list<Byte> bytes)
{
    put(position, std::span<const Byte>(bytes.begin(), bytes.size()));
}

void TestImage::put(RomPosition position, std::span<const Byte> bytes)
{
    writeAt(m_path, offsetOf(position), bytes);
}

std::vector<Byte> TestImage::gameCodes(std::string_view text)
{
    std::vector<Byte> codes;
    // "A" (0x41) becomes 0x71. "&" would come to 0x56 by the same sum but is stored as 0x52.
    for (const char c : text)
        codes.push_back(static_cast<Byte>(c == '&' ? 0x52 : c + 0x30)); // as the game stores them
    return codes;
}

void TestImage::putName(RomPosition position, std::string_view text, std::size_t fieldLength)
{
    std::vector<Byte> field = gameCodes(text);
    // Taking the larger length keeps a long text whole: 30 characters in a field of 25 write 30
    // bytes and run into what follows.
    field.resize(std::max(fieldLength, field.size()), Byte{0});
    put(position, field);
}

std::vector<Byte> TestImage::bytes() const
{
    std::ifstream in(m_path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so the read position is its size.
    std::vector<Byte> contents(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(contents.data()),
            static_cast<std::streamsize>(contents.size()));
    return contents;
}

std::vector<Byte> TestImage::bytesAt(RomPosition position, std::size_t count) const
{
    // Bytes past the end of the file stay 0, as a short read leaves the rest of the buffer alone.
    std::vector<Byte> result(count, Byte{0});
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(offsetOf(position));
    in.read(reinterpret_cast<char*>(result.data()), static_cast<std::streamsize>(count));
    return result;
}

Byte TestImage::at(RomPosition position) const
{
    return bytesAt(position, 1).front();
}

std::vector<std::int32_t> TestImage::changedPositions(const std::vector<Byte>& before,
                                                      const std::vector<Byte>& after) const
{
    std::vector<std::int32_t> changed;
    const std::size_t common = std::min(before.size(), after.size());
    // The reverse of offsetOf: index 0 is position 1, or 513 without the header. Only the common
    // length is compared, so a difference in size alone gives an empty result.
    const std::int32_t shift = m_kind == Kind::NoCopierHeader ? 513 : 1;
    for (std::size_t i = 0; i < common; ++i) {
        if (before[i] != after[i])
            changed.push_back(static_cast<std::int32_t>(i) + shift);
    }
    return changed;
}

} // namespace tervik::testing
