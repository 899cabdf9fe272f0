// Image identification and the open checks: any bytes as the file's headers, in a file of one
// of the sizes that matter (the first byte's low four bits choose it). Every run tells the image
// from memory, as the open does: where the game image starts, how, whether it opens, its headers
// and mapping. With the first byte's top four bits set the run goes through a real file too: the
// editor's open agrees with what memory told, read-only and read-write, and opening changes
// nothing; one such input in eight (and every kept input the tests run) also reads the whole
// image, which is slow: the comparison's load agrees, the image compares with itself as
// unchanged, and a checksum fix makes the checksum right.
#include "core/compare/image_diff.h"
#include "core/compare/image_snapshot.h"
#include "core/image/image_facts.h"
#include "core/image/rom_file.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

using namespace tervik;

constexpr std::size_t kMiB = 1024 * 1024;

// A file of each size with the sample's bytes, so that the tables hold something, kept from run
// to run: each run changes only the places the identification reads (and what follows the first
// bank), and puts them back after.
struct Scratch
{
    std::vector<Byte> bytes;
    std::string path; // the same bytes in a file, once a run has needed it
};

Scratch& scratchOf(std::size_t size)
{
    static std::map<std::size_t, Scratch> files;
    Scratch& s = files[size];
    if (s.bytes.size() != size) {
        s.bytes.assign(size, 0);
        std::copy_n(fuzz::sampleImage().begin(), std::min(size, fuzz::sampleImage().size()),
                    s.bytes.begin());
    }
    return s;
}

// The places changed, with their old bytes, put back in memory and in the file when it goes.
class Changes
{
public:
    explicit Changes(Scratch& s) : m_scratch(s) {}
    ~Changes()
    {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it) {
            std::copy(it->second.begin(), it->second.end(),
                      m_scratch.bytes.begin() + static_cast<std::ptrdiff_t>(it->first));
            if (m_fd >= 0)
                (void)!::pwrite(m_fd, it->second.data(), it->second.size(),
                                static_cast<off_t>(it->first));
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    void put(std::size_t at, std::span<const std::uint8_t> bytes)
    {
        if (at >= m_scratch.bytes.size())
            return;
        bytes = bytes.first(std::min(bytes.size(), m_scratch.bytes.size() - at));
        auto first = m_scratch.bytes.begin() + static_cast<std::ptrdiff_t>(at);
        m_old.emplace_back(
            at, std::vector<Byte>(first, first + static_cast<std::ptrdiff_t>(bytes.size())));
        std::copy(bytes.begin(), bytes.end(), first);
    }

    // The file with this run's bytes: written whole once, then only the places changed.
    const std::string& file()
    {
        const bool made = m_scratch.path.empty();
        if (made)
            m_scratch.path = fuzz::writeScratch(
                "image-" + std::to_string(m_scratch.bytes.size()) + ".smc", m_scratch.bytes);
        m_fd = ::open(m_scratch.path.c_str(), O_WRONLY | O_CLOEXEC);
        TERVIK_FUZZ_CHECK(m_fd >= 0, "the scratch image can be written");
        for (const auto& [at, old] : m_old) {
            if (!made)
                (void)!::pwrite(m_fd, m_scratch.bytes.data() + at, old.size(),
                                static_cast<off_t>(at));
        }
        return m_scratch.path;
    }

    // Whether the file still holds this run's bytes at every place changed, and its size.
    [[nodiscard]] bool fileHoldsThisRun() const
    {
        const int fd = ::open(m_scratch.path.c_str(), O_RDONLY | O_CLOEXEC);
        bool same =
            fd >= 0 && ::lseek(fd, 0, SEEK_END) == static_cast<off_t>(m_scratch.bytes.size());
        std::vector<Byte> now;
        for (const auto& [at, old] : m_old) {
            now.assign(old.size(), 0);
            same = same &&
                   ::pread(fd, now.data(), now.size(), static_cast<off_t>(at)) ==
                       static_cast<ssize_t>(now.size()) &&
                   std::equal(now.begin(), now.end(), m_scratch.bytes.begin() + at);
        }
        if (fd >= 0)
            ::close(fd);
        return same;
    }

private:
    Scratch& m_scratch;
    std::vector<std::pair<std::size_t, std::vector<Byte>>> m_old;
    int m_fd = -1;
};

void run(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return;
    const std::size_t sizes[] = {0,
                                 512,
                                 1436762,
                                 1436763 + 512,
                                 3 * kMiB,
                                 3 * kMiB + 512,
                                 4 * kMiB,
                                 4 * kMiB + 512,
                                 6 * kMiB + 512};
    const std::size_t size = sizes[(input[0] & 0x0F) % std::size(sizes)];
    const bool throughFiles = (input[0] & 0xF0) == 0xF0;
    const bool whole = throughFiles && fuzz::sampled(input, 8);
    input = input.subspan(1);
    Scratch& scratch = scratchOf(size);
    Changes changes(scratch);
    // The input over the places the identification reads: the copier header and the internal
    // headers with and without it; the rest after the first bank.
    std::size_t used = 0;
    for (const std::size_t at : {std::size_t{0}, std::size_t{0xFFC0}, std::size_t{0x101C0},
                                 std::size_t{0x40FFC0}, std::size_t{0x4101C0}}) {
        const std::size_t n = std::min<std::size_t>(input.size() - used, 64);
        changes.put(at, input.subspan(used, n));
        used += n;
    }
    if (used < input.size() && size > 0x10000)
        changes.put(0x10000, input.subspan(used));
    const std::vector<Byte>& file = scratch.bytes;

    // From memory, as the open tells it.
    const RomFile::Identity identity =
        RomFile::identify(static_cast<std::int64_t>(size), [&file](std::int64_t offset) {
            const auto at = static_cast<std::size_t>(offset);
            return at + RomFile::kTitle.size() <= file.size() &&
                   std::equal(RomFile::kTitle.begin(), RomFile::kTitle.end(), file.begin() + at,
                              [](char c, Byte b) { return static_cast<Byte>(c) == b; });
        });
    TERVIK_FUZZ_CHECK(!identity.headerless || identity.layout != ImageLayout::CopierHeader);
    const std::int64_t gameStart = identity.headerless ? 0 : RomFile::kCopierHeaderSize;
    const std::int64_t needed = RomFile::kLastEditedPosition.value() - 1 -
                                (identity.headerless ? RomFile::kCopierHeaderSize : 0) + 1;
    const bool opens = static_cast<std::int64_t>(size) >= needed;
    if (opens) {
        const std::span<const Byte> game =
            std::span<const Byte>(file).subspan(static_cast<std::size_t>(gameStart));
        const ImageFacts facts =
            imageFacts(identity, static_cast<std::int64_t>(size), game, Sums::Skipped);
        TERVIK_FUZZ_CHECK(facts.gameSize == static_cast<std::int64_t>(game.size()));
        TERVIK_FUZZ_CHECK(facts.counting.offset + 0x40 <= facts.gameSize ||
                          facts.counting.title.empty());
        (void)countingHeaderOddity(facts);
    }
    if (!throughFiles)
        return;

    // Through the file: the open agrees with memory, read-only and read-write.
    const std::string& path = changes.file();
    for (const RomFile::Access access : {RomFile::Access::ReadOnly, RomFile::Access::ReadWrite}) {
        RomFile::Opened opened = RomFile::open(path, access);
        TERVIK_FUZZ_CHECK((opened.file != nullptr) == opens, opened.error);
        if (!opened.file)
            continue;
        TERVIK_FUZZ_CHECK(opened.file->layout() == identity.layout);
        TERVIK_FUZZ_CHECK(opened.file->headerRule() == identity.headerRule);
        TERVIK_FUZZ_CHECK(opened.file->fileOffset(RomPosition(513)) == gameStart);
    }
    if (whole) {
        // The whole image: the comparison's load agrees and compares with itself as unchanged;
        // a fix makes the checksum right, writing only the four bytes of the header.
        const auto loaded = compare::ImageSnapshot::load(path);
        TERVIK_FUZZ_CHECK((loaded.snapshot != nullptr) == opens, loaded.error);
        if (loaded.snapshot) {
            TERVIK_FUZZ_CHECK(loaded.snapshot->layout() == identity.layout);
            TERVIK_FUZZ_CHECK(compare::compareImages(*loaded.snapshot, *loaded.snapshot).same());
            std::vector<Byte> game = loaded.snapshot->game();
            const ImageFacts facts = imageFacts(identity, static_cast<std::int64_t>(size), game);
            const WriteSet fix = checksumFix(facts);
            for (const PendingWrite& w : fix.writes) {
                TERVIK_FUZZ_CHECK(w.bytes.size() == 4);
                const auto at = static_cast<std::size_t>(w.position.value() - 513);
                TERVIK_FUZZ_CHECK(at + 4 <= game.size());
                std::copy(w.bytes.begin(), w.bytes.end(), game.begin() + at);
            }
            if (!fix.writes.empty()) {
                TERVIK_FUZZ_CHECK(computeChecksum(game, facts.counting.offset) == facts.computed);
                TERVIK_FUZZ_CHECK(
                    storedChecksum(std::span<const Byte>(game).subspan(static_cast<std::size_t>(
                        facts.counting.offset - kHiRomHeaderOffset))) == facts.computed);
            }
        }
    }
    TERVIK_FUZZ_CHECK(changes.fileHoldsThisRun(), "opening the file changed it");
}

} // namespace

TERVIK_FUZZ_TARGET(run)
