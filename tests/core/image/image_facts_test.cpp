#include "core/image/image_facts.h"

#include "core/compare/image_diff.h"
#include "core/history/image_history.h"
#include "core/sample/sample_image.h"
#include "test_image.h"

#include <gtest/gtest.h>

using namespace tervik;
using tervik::testing::TestImage;

namespace {

std::vector<Byte> withoutHeader(std::vector<Byte> image)
{
    image.erase(image.begin(), image.begin() + 512);
    return image;
}

} // namespace

// The sizes hacks use, with and without the copier header: identified, the header that counts
// found, every table at the same game bytes as in the image as sold, and a write landing there.
TEST(ImageFacts, EverySizeAHackUsesIsAnImageOfItsOwn)
{
    const std::vector<Byte> sold = sample::buildSampleImage(3);
    TestImage reference(sold);
    const auto soldSnapshot = compare::ImageSnapshot::load(reference.path());
    ASSERT_TRUE(soldSnapshot.snapshot);
    const struct
    {
        int mebibytes;
        Mapping mapping;
        std::int64_t counting;
        Byte romSize;
    } sizes[] = {
        {3, Mapping::HiRom, kHiRomHeaderOffset, 12},
        {4, Mapping::HiRom, kHiRomHeaderOffset, 12},
        {6, Mapping::ExHiRom, kExHiRomHeaderOffset, 13},
    };
    for (const auto& s : sizes) {
        for (const bool header : {true, false}) {
            SCOPED_TRACE(std::to_string(s.mebibytes) + " MiB" + (header ? "" : ", no header"));
            const std::vector<Byte> built = sample::buildSampleImage(s.mebibytes);
            TestImage image(header ? built : withoutHeader(built));
            RomFile::Opened opened = RomFile::open(image.path());
            ASSERT_TRUE(opened.file) << opened.error;
            RomFile& rom = *opened.file;
            EXPECT_EQ(rom.layout(),
                      header ? ImageLayout::CopierHeader : ImageLayout::NoCopierHeader);
            EXPECT_TRUE(rom.isSizeRecognised());
            EXPECT_EQ(rom.headerRule(), "");
            std::vector<Byte> game;
            ASSERT_TRUE(rom.readGameImage(game).ok());
            EXPECT_EQ(game.size(), static_cast<std::size_t>(s.mebibytes) << 20);
            const ImageFacts facts = imageFacts(rom, game);
            EXPECT_EQ(facts.mapping, s.mapping);
            EXPECT_EQ(facts.counting.offset, s.counting);
            EXPECT_EQ(facts.counting.title, "EARTH BOUND");
            EXPECT_EQ(facts.counting.romSize, s.romSize);
            EXPECT_EQ(facts.expectedRomSize, s.romSize);
            EXPECT_TRUE(facts.checksumRight());
            EXPECT_EQ(facts.stale.has_value(), s.mapping == Mapping::ExHiRom);
            // The tables lie where they lie in the image as sold.
            const auto snapshot = compare::ImageSnapshot::read(rom);
            ASSERT_TRUE(snapshot.snapshot);
            EXPECT_TRUE(
                compare::compareImages(*soldSnapshot.snapshot, *snapshot.snapshot).changes.empty());
            // A step lands at the game's own bytes, whatever the size.
            std::vector<std::string> notices;
            auto steps = history::ImageHistory::open(rom, notices);
            rom.setJournal(steps.get());
            const std::vector<Byte> before = image.bytes();
            WriteSet set;
            set.table = "enemies";
            set.records = {1};
            set.writes.push_back(PendingWrite{RomPosition(1415144 + 33), {0x77}});
            ASSERT_TRUE(rom.commit(set).ok());
            const auto changed = image.changedPositions(before, image.bytes());
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(image.offsetOf(RomPosition(changed[0])),
                      (header ? 512 : 0) + (1415144 + 33 - 513));
            rom.setJournal(nullptr);
        }
    }
}

// Fix Checksum writes the header that counts and nothing else; an ExHiROM image's stale copy at
// 0xFFC0 is shown and left alone; a second fix finds nothing to do.
TEST(ImageFacts, FixChecksumWritesTheHeaderThatCounts)
{
    for (const int mebibytes : {3, 6}) {
        SCOPED_TRACE(mebibytes);
        std::vector<Byte> built = sample::buildSampleImage(mebibytes);
        const std::int64_t counting = mebibytes == 6 ? kExHiRomHeaderOffset : kHiRomHeaderOffset;
        for (int k = 0; k < 4; ++k)
            built[static_cast<std::size_t>(512 + counting + 0x1C + k)] = 0; // a pair that is off
        TestImage image(built);
        auto rom = std::move(RomFile::open(image.path()).file);
        std::vector<Byte> game;
        ASSERT_TRUE(rom->readGameImage(game).ok());
        const ImageFacts facts = imageFacts(*rom, game);
        EXPECT_FALSE(facts.checksumRight());
        const WriteSet fix = checksumFix(facts);
        ASSERT_EQ(fix.writes.size(), 1u);
        const std::vector<Byte> before = image.bytes();
        ASSERT_TRUE(rom->commit(fix).ok());
        const auto changed = image.changedPositions(before, image.bytes());
        ASSERT_FALSE(changed.empty());
        for (const std::int32_t p : changed) {
            EXPECT_GE(image.offsetOf(RomPosition(p)), 512 + counting + 0x1C);
            EXPECT_LT(image.offsetOf(RomPosition(p)), 512 + counting + 0x20);
        }
        ASSERT_TRUE(rom->readGameImage(game).ok());
        const ImageFacts after = imageFacts(*rom, game);
        EXPECT_TRUE(after.checksumRight());
        EXPECT_TRUE(checksumFix(after).writes.empty());
        if (mebibytes == 6) {
            ASSERT_TRUE(after.stale);
            EXPECT_EQ(*after.stale, *facts.stale); // the stale copy is left as it was
        }
    }
}

// An image just over 4 MiB (here 4 MiB and 512 bytes without a copier header) counts the header
// at 0x40FFC0, which lies past its end: no checksum is written there, and the reason is said.
TEST(ImageFacts, AHeaderPastTheEndIsNeverWritten)
{
    std::vector<Byte> built = withoutHeader(sample::buildSampleImage(3));
    built.resize(4 * 1024 * 1024 + 512, 0);
    const TestImage image(built); // the title at 0xFFC0 of the file: no copier header
    auto rom = std::move(RomFile::open(image.path()).file);
    ASSERT_TRUE(rom);
    std::vector<Byte> game;
    ASSERT_TRUE(rom->readGameImage(game).ok());
    const ImageFacts facts = imageFacts(*rom, game);
    EXPECT_EQ(facts.counting.offset, kExHiRomHeaderOffset);
    EXPECT_FALSE(facts.countingHeaderInImage());
    EXPECT_TRUE(checksumFix(facts).writes.empty());
    EXPECT_NE(countingHeaderOddity(facts).find("lies past the end of the image"), std::string::npos)
        << countingHeaderOddity(facts);
}

// A size that is none of the game's, or a copier header the size and the title disagree on.
TEST(ImageFacts, OddSizesAndDisagreeingRulesAreSaid)
{
    TestImage odd(TestImage::Kind::CopierHeader, TestImage::kFullSize + 1000);
    auto rom = std::move(RomFile::open(odd.path()).file);
    ASSERT_TRUE(rom);
    EXPECT_FALSE(rom->isSizeRecognised());
    EXPECT_EQ(rom->headerRule(), "");

    // The title after a copier header in a file of a whole number of 32 KiB: the title decides,
    // and it is said that the size says otherwise.
    TestImage whole(TestImage::Kind::CopierHeader, TestImage::kFullSize - 512);
    auto disagreeing = std::move(RomFile::open(whole.path()).file);
    ASSERT_TRUE(disagreeing);
    EXPECT_EQ(disagreeing->layout(), ImageLayout::CopierHeader);
    EXPECT_NE(disagreeing->headerRule().find("by the internal title; the size"), std::string::npos)
        << disagreeing->headerRule();
    EXPECT_FALSE(disagreeing->isSizeRecognised());

    // No title anywhere: the size tells where the game image starts.
    TestImage bare(TestImage::Kind::NoTitle, TestImage::kFullSize - 512);
    auto untitled = std::move(RomFile::open(bare.path()).file);
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->layout(), ImageLayout::Unrecognised);
    EXPECT_NE(untitled->headerRule().find("by the size"), std::string::npos);
    EXPECT_EQ(untitled->fileOffset(RomPosition(1415144 + 33)), 1415144 + 33 - 513);
}
