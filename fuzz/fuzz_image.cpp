// Image identification and the open checks: any bytes as the file's headers, in a file of one
// of the sizes that matter. The comparison's load and the editor's open agree, read-only and
// read-write; an image that opens compares with itself as unchanged; opening changes nothing.
#include "core/compare/image_diff.h"
#include "core/compare/image_snapshot.h"
#include "core/image/image_facts.h"
#include "core/image/rom_file.h"
#include "fuzz_support.h"

#include <algorithm>

namespace {

using namespace tervik;

void run(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return;
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::size_t sizes[] = {0,
                                 512,
                                 1436762,
                                 1436763 + 512,
                                 3 * kMiB,
                                 3 * kMiB + 512,
                                 4 * kMiB,
                                 4 * kMiB + 512,
                                 6 * kMiB + 512};
    const std::size_t size = sizes[input[0] % std::size(sizes)];
    input = input.subspan(1);
    // The sample's bytes, so that the tables hold something; the input over the places the
    // identification reads: the copier header and the internal headers with and without it.
    std::vector<Byte> file(size, 0);
    std::copy_n(fuzz::sampleImage().begin(), std::min(size, fuzz::sampleImage().size()),
                file.begin());
    std::size_t used = 0;
    for (const std::size_t at : {std::size_t{0}, std::size_t{0xFFC0}, std::size_t{0x101C0},
                                 std::size_t{0x40FFC0}, std::size_t{0x4101C0}}) {
        const std::size_t n = std::min<std::size_t>(input.size() - used, 64);
        for (std::size_t k = 0; k < n && at + k < file.size(); ++k)
            file[at + k] = input[used + k];
        used += n;
    }
    if (used < input.size() && file.size() > 0x10000) // the rest after the first bank
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(used),
                    std::min(input.size() - used, file.size() - 0x10000), file.begin() + 0x10000);
    const std::string path = fuzz::writeScratch("image.smc", file);

    const auto first = compare::ImageSnapshot::load(path);
    if (first.snapshot)
        TERVIK_FUZZ_CHECK(compare::compareImages(*first.snapshot, *first.snapshot).same());
    for (const RomFile::Access access : {RomFile::Access::ReadOnly, RomFile::Access::ReadWrite}) {
        RomFile::Opened opened = RomFile::open(path, access);
        TERVIK_FUZZ_CHECK((opened.file != nullptr) == (first.snapshot != nullptr),
                          opened.error + " / " + first.error);
        if (!opened.file)
            continue;
        std::vector<Byte> game;
        if (opened.file->readGameImage(game).ok()) {
            const ImageFacts facts = imageFacts(*opened.file, game);
            TERVIK_FUZZ_CHECK(facts.fileSize == static_cast<std::int64_t>(size));
            (void)checksumFix(facts);
        }
    }
    TERVIK_FUZZ_CHECK(fuzz::readFile(path) == file, "opening the file changed it");
}

} // namespace

TERVIK_FUZZ_TARGET(run)
