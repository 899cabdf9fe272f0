#include "core/patch/patch_formats.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

using namespace tervik;
using namespace tervik::patch;

namespace {

std::vector<Byte> randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Byte> bytes(size);
    for (Byte& b : bytes)
        b = static_cast<Byte>(random());
    return bytes;
}

// A target made from a base: changes here and there, and where each case puts them.
struct Case
{
    const char* name;
    std::size_t targetSize;
    std::vector<std::size_t> changedAt;
    std::size_t runAt = 0; // a run of one byte from here
    std::size_t runLength = 0;
    std::size_t headerCopyAt = 0; // the base's internal header (64 bytes at 0xFFC0) copied here
};

} // namespace

// Created, then applied to the base, each format gives the target byte for byte: the same size,
// longer (4 and 6 MiB expansions, one filled with one byte), shorter, a change at the offset that
// reads "EOF", a run longer than an IPS record holds, the last byte.
TEST(PatchFormats, CreateThenApplyGivesTheTargetBack)
{
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::vector<Byte> base = randomBytes(3 * kMiB, 1);
    const Case cases[] = {
        {"the same size", 3 * kMiB, {0, 100, 100000, 2 * kMiB + 5}},
        {"a change at 0x454F46 of a 6 MiB result", 6 * kMiB, {0x454F46, 0x454F47}},
        {"a 4 MiB expansion filled with one byte", 4 * kMiB, {}, 3 * kMiB, kMiB},
        {"a 6 MiB expansion filled with one byte around its copied header",
         6 * kMiB,
         {},
         3 * kMiB,
         3 * kMiB,
         0x40FFC0},
        {"a run of 200,000 bytes", 3 * kMiB, {}, 1000, 200000},
        {"the last byte", 3 * kMiB, {3 * kMiB - 1}},
        {"shorter", 2 * kMiB + 3, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Byte> target = base;
        target.resize(c.targetSize, 0xEE);
        for (const std::size_t at : c.changedAt)
            target[at] ^= 0x5A;
        for (std::size_t k = 0; k < c.runLength; ++k)
            target[c.runAt + k] = 0x42;
        if (c.headerCopyAt != 0)
            std::copy(base.begin() + 0xFFC0, base.begin() + 0x10000,
                      target.begin() + static_cast<std::ptrdiff_t>(c.headerCopyAt));
        for (const Format format : {Format::Bps, Format::Ips}) {
            SCOPED_TRACE(format == Format::Bps ? "BPS" : "IPS");
            std::string error;
            const std::vector<Byte> bytes = format == Format::Bps
                                                ? createBps(base, target, "a test")
                                                : createIps(base, target, error);
            ASSERT_TRUE(error.empty()) << error;
            const Read read = readPatch(bytes);
            ASSERT_TRUE(read.patch) << read.error;
            EXPECT_EQ(read.patch->format, format);
            const Applied applied = applyPatch(*read.patch, base);
            ASSERT_TRUE(applied.error.empty()) << applied.error;
            EXPECT_TRUE(applied.result == target);
            if (c.runLength >= kMiB) {
                // Runs of one byte are run-length records wherever they stand, also beside
                // the copied header.
                EXPECT_LT(bytes.size(), 1024u);
            }
        }
    }
}

// A patch written by hand from the published BPS format, not by the code under test: "BPS1",
// source size 4, target size 5, no metadata, SourceRead 2, TargetRead 2 ("XY"), TargetCopy 1
// from the byte before, then the three CRC-32s.
TEST(PatchFormats, AHandWrittenBpsAppliesAsTheFormatSays)
{
    const std::vector<Byte> base = {'a', 'b', 'c', 'd'};
    std::vector<Byte> p = {'B', 'P', 'S', '1', 0x84, 0x85, 0x80};
    p.push_back(0x80 | ((2 - 1) << 2 | 0)); // SourceRead 2
    p.push_back(0x80 | ((2 - 1) << 2 | 1)); // TargetRead 2
    p.push_back('X');
    p.push_back('Y');
    p.push_back(0x80 | ((1 - 1) << 2 | 3)); // TargetCopy 1
    p.push_back(0x80 | (3 << 1 | 0));       // from target offset 0 + 3: the "Y"
    const std::vector<Byte> expected = {'a', 'b', 'X', 'Y', 'Y'};
    const auto put = [&p](std::uint32_t crc) {
        for (int k = 0; k < 4; ++k)
            p.push_back(static_cast<Byte>(crc >> (8 * k)));
    };
    put(crc32Of(base));
    put(crc32Of(expected));
    put(crc32Of(p));
    const Read read = readPatch(p);
    ASSERT_TRUE(read.patch) << read.error;
    EXPECT_EQ(read.patch->sourceSize, 4u);
    EXPECT_EQ(read.patch->targetSize, 5u);
    EXPECT_EQ(read.patch->actions, 3u);
    const Applied applied = applyPatch(*read.patch, base);
    ASSERT_TRUE(applied.error.empty()) << applied.error;
    EXPECT_EQ(applied.result, expected);
}

// Every damaged or foreign patch is refused with its reason, before any result is made.
TEST(PatchFormats, DamagedPatchesAndWrongBasesAreRefused)
{
    const std::vector<Byte> base = randomBytes(100000, 2);
    std::vector<Byte> target = base;
    target[500] ^= 1;
    target[99999] ^= 1;
    const std::vector<Byte> bps = createBps(base, target, "");
    std::string error;
    const std::vector<Byte> ips = createIps(base, target, error);
    const auto refusedWhenRead = [](std::vector<Byte> bytes, const std::string& reason) {
        const Read read = readPatch(std::move(bytes));
        EXPECT_FALSE(read.patch);
        EXPECT_NE(read.error.find(reason), std::string::npos) << read.error;
    };
    refusedWhenRead({'N', 'O', 'P', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "it is no patch");
    refusedWhenRead(std::vector<Byte>(bps.begin(), bps.begin() + 10), "cut short");
    refusedWhenRead(std::vector<Byte>(ips.begin(), ips.end() - 4), "past the end of the patch");
    refusedWhenRead(std::vector<Byte>(ips.begin(), ips.end() - 3), "no \"EOF\"");
    {
        std::vector<Byte> damaged = bps;
        damaged[8] ^= 0x01; // inside the actions: the patch's own CRC no longer matches
        const Read read = readPatch(damaged);
        EXPECT_FALSE(read.patch);
    }
    {
        // A TargetRead whose bytes run past the end of the patch.
        std::vector<Byte> p = {'B', 'P', 'S', '1', 0x80, 0x90, 0x80};
        p.push_back(0x80 | ((16 - 1) << 2 | 1));
        p.push_back('Z');
        p.resize(p.size() + 12, 0);
        refusedWhenRead(p, "past the end");
    }
    {
        // An IPS record that claims more bytes than follow.
        std::vector<Byte> p = {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0x10, 0x00, 'Q'};
        refusedWhenRead(p, "run past the end");
    }
    // A BPS applied to another base: the CRCs named.
    std::vector<Byte> other = base;
    other[7] ^= 1;
    const Applied wrong = applyPatch(*readPatch(bps).patch, other);
    EXPECT_TRUE(wrong.result.empty());
    EXPECT_NE(wrong.error.find("made for a base with CRC-32 " + crcText(crc32Of(base)) +
                               "; this one has " + crcText(crc32Of(other))),
              std::string::npos)
        << wrong.error;
    const Applied shorter =
        applyPatch(*readPatch(bps).patch, std::vector<Byte>(base.begin(), base.end() - 1));
    EXPECT_NE(shorter.error.find("made for a base of 100000 bytes"), std::string::npos);
    // An IPS cannot describe an image over 16 MiB.
    std::string tooBig;
    EXPECT_TRUE(createIps(base, std::vector<Byte>(16 * 1024 * 1024 + 1), tooBig).empty());
    EXPECT_NE(tooBig.find("16 MiB"), std::string::npos);
}

// An .ebp: an IPS followed by a JSON object; applied as IPS, its metadata kept.
TEST(PatchFormats, AnEbpIsAnIpsWithItsMetadata)
{
    const std::vector<Byte> base = randomBytes(5000, 3);
    std::vector<Byte> target = base;
    target[10] ^= 0xFF;
    std::string error;
    std::vector<Byte> ebp = createIps(base, target, error);
    const std::string json = R"({"title": "Hard mode", "author": "someone", "description": "x"})";
    ebp.insert(ebp.end(), json.begin(), json.end());
    const Read read = readPatch(ebp);
    ASSERT_TRUE(read.patch) << read.error;
    EXPECT_EQ(read.patch->metadata, json);
    EXPECT_TRUE(applyPatch(*read.patch, base).result == target);
}

namespace {

// A BPS number: seven bits a byte, the last marked by its top bit, each further byte counting
// from where the shorter forms end.
void putBpsNumber(std::vector<Byte>& out, std::uint64_t value)
{
    for (;;) {
        const Byte x = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(static_cast<Byte>(0x80 | x));
            return;
        }
        out.push_back(x);
        --value;
    }
}

// A BPS with the given sizes and actions and right CRCs (the target's as given), as a hostile
// file would carry them so that only the checks of the sizes and offsets can refuse it.
std::vector<Byte> bpsOf(std::uint64_t sourceSize, std::uint64_t targetSize,
                        const std::vector<Byte>& actions, std::span<const Byte> base,
                        std::uint32_t targetCrc)
{
    std::vector<Byte> p = {'B', 'P', 'S', '1'};
    putBpsNumber(p, sourceSize);
    putBpsNumber(p, targetSize);
    putBpsNumber(p, 0);
    p.insert(p.end(), actions.begin(), actions.end());
    const auto put = [&p](std::uint32_t crc) {
        for (int k = 0; k < 4; ++k)
            p.push_back(static_cast<Byte>(crc >> (8 * k)));
    };
    put(crc32Of(base));
    put(targetCrc);
    put(crc32Of(p));
    return p;
}

} // namespace

// A declared size past what an image of this game can be is refused when the patch is read,
// before anything is allocated: 2^60 bytes, 4 GiB, and one byte past 16 MiB and a header.
TEST(PatchFormats, DeclaredSizesPastAnyImageAreRefusedBeforeAllocating)
{
    const std::vector<Byte> base(16, 0);
    for (const std::uint64_t size :
         {std::uint64_t{1} << 60, std::uint64_t{4} << 30, std::uint64_t{16 * 1024 * 1024 + 513}}) {
        SCOPED_TRACE(size);
        for (const bool asTarget : {true, false}) {
            const std::vector<Byte> p =
                bpsOf(asTarget ? base.size() : size, asTarget ? size : base.size(), {}, base, 0);
            const Read read = readPatch(p);
            EXPECT_FALSE(read.patch);
            EXPECT_NE(read.error.find("more than any image of this game can be"), std::string::npos)
                << read.error;
        }
    }
}

// Copy offsets are signed numbers of up to 64 bits; each is checked against the base and the
// result in unsigned arithmetic before it moves, so none can overflow or read outside.
TEST(PatchFormats, CopyOffsetsAtTheOverflowBoundAreRefused)
{
    const std::vector<Byte> base = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const auto action = [](int kind, std::uint64_t length) {
        std::vector<Byte> bytes;
        putBpsNumber(bytes, ((length - 1) << 2) | static_cast<std::uint64_t>(kind));
        return bytes;
    };
    const auto offset = [](bool negative, std::uint64_t magnitude) {
        std::vector<Byte> bytes;
        putBpsNumber(bytes, magnitude << 1 | (negative ? 1 : 0));
        return bytes;
    };
    const auto join = [](std::initializer_list<std::vector<Byte>> parts) {
        std::vector<Byte> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    constexpr std::uint64_t kHuge = (std::uint64_t{1} << 62) + 3;
    const struct
    {
        const char* name;
        std::vector<Byte> actions;
        const char* refusal; // empty: it applies
        std::vector<Byte> result;
    } cases[] = {
        {"a SourceCopy far forward",
         join({action(2, 2), offset(false, kHuge)}),
         "a SourceCopy reads outside the base",
         {}},
        {"a SourceCopy back before the start",
         join({action(2, 2), offset(true, kHuge)}),
         "a SourceCopy reads outside the base",
         {}},
        {"a SourceCopy past the end",
         join({action(2, 2), offset(false, 7)}),
         "a SourceCopy reads outside the base",
         {}},
        {"a TargetCopy before anything is written",
         join({action(3, 2), offset(false, 0)}),
         "a TargetCopy reads bytes not yet written",
         {}},
        {"a TargetCopy far forward",
         join({action(0, 1), action(3, 1), offset(false, kHuge)}),
         "a TargetCopy reads bytes not yet written",
         {}},
        {"a TargetCopy back before the start",
         join({action(0, 1), action(3, 1), offset(true, kHuge)}),
         "a TargetCopy reads bytes not yet written",
         {}},
        {"a SourceCopy back and a TargetCopy run",
         join({action(2, 1), offset(false, 6), action(3, 1), offset(false, 0)}),
         "",
         {'g', 'g'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t size = c.result.empty() ? 2 : c.result.size();
        const std::vector<Byte> p =
            bpsOf(base.size(), size, c.actions, base, c.result.empty() ? 0 : crc32Of(c.result));
        const Read read = readPatch(p);
        if (*c.refusal) {
            EXPECT_FALSE(read.patch);
            EXPECT_NE(read.error.find(c.refusal), std::string::npos) << read.error;
            continue;
        }
        ASSERT_TRUE(read.patch) << read.error;
        const Applied applied = applyPatch(*read.patch, base);
        EXPECT_EQ(applied.error, "");
        EXPECT_EQ(applied.result, c.result);
    }
}
