/*
 * Checks how RomFile opens an image and maps positions to bytes in the file. Positions count from
 * 1 and include a 512-byte copier header even when the file lacks one, so a game byte keeps its
 * position in either layout. The tests change or inspect the file through TestImage while RomFile
 * holds it open, which shows that reads and writes go to the file itself. Refused opens and writes
 * are checked along with their reasons.
 */
#include "shell/rom_file.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

using namespace tervik;
using tervik::testing::TemporaryFolder;
using tervik::testing::TestImage;

namespace {

// Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. On
// failure the pointer is null, so callers must assert it before use.
std::unique_ptr<RomFile> openOrFail(const std::string& path)
{
    auto opened = RomFile::open(path);
    EXPECT_TRUE(opened.file) << opened.error;
    return std::move(opened.file);
}

} // namespace

TEST(RomFile, PositionOneIsTheFirstHeaderByteAnd513TheFirstGameByte)
{
    TestImage image;
    image.put(RomPosition(1), {0x11});
    image.put(RomPosition(512), {0x22});
    image.put(RomPosition(513), {0x33});
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->layout(), ImageLayout::CopierHeader);
    EXPECT_EQ(rom->ReadRomByte(RomPosition(1)), 0x11);
    EXPECT_EQ(rom->ReadRomByte(RomPosition(512)), 0x22);
    EXPECT_EQ(rom->ReadRomByte(RomPosition(513)), 0x33);
    EXPECT_EQ(rom->fileOffset(RomPosition(1)), 0);
    // With the header present the offset is the position minus 1, so 513 lies at offset 512, just
    // after the header.
    EXPECT_EQ(rom->fileOffset(RomPosition(513)), 512);
}

TEST(RomFile, IdentifiesTheImageByItsTitle)
{
    const struct
    {
        TestImage::Kind kind;
        ImageLayout layout;
        std::int64_t offsetOf513;
    } cases[] = {
        {TestImage::Kind::CopierHeader, ImageLayout::CopierHeader, 512},
        {TestImage::Kind::NoCopierHeader, ImageLayout::NoCopierHeader, 0},
        {TestImage::Kind::NoTitle, ImageLayout::Unrecognised, 512},
    };
    for (const auto& c : cases) {
        TestImage image(c.kind);
        // The image is filled by position, so the byte lands at offset 1415143 with the header and
        // at 1414631 without it.
        image.put(RomPosition(1415144), {0x5A});
        auto rom = openOrFail(image.path());
        ASSERT_TRUE(rom);
        EXPECT_EQ(rom->layout(), c.layout);
        EXPECT_EQ(rom->fileOffset(RomPosition(513)), c.offsetOf513);
        // The same game byte is found at the same position whatever the layout.
        EXPECT_EQ(rom->ReadRomByte(RomPosition(1415144)), 0x5A);
    }
}

TEST(RomFile, WithoutTheHeaderWritesLandOnTheSameGameBytes)
{
    TestImage image(TestImage::Kind::NoCopierHeader);
    const std::vector<Byte> before = image.bytes();
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    ASSERT_TRUE(rom->WriteRomByte(RomPosition(1412987), 0x77).ok());
    // changedPositions() reports positions, not file offsets, so the same number is expected here
    // as with a header.
    EXPECT_EQ(image.changedPositions(before, image.bytes()), std::vector<std::int32_t>{1412987});
    // Position 513 is index 0 in a file without the header, so this byte is at index 1412474.
    EXPECT_EQ(image.bytes().at(1412987 - 513), 0x77);
    // Positions in the header that is not there lie before the file.
    EXPECT_EQ(rom->ReadRomByte(RomPosition(1)), 0);
    // Position 1 would be offset -512 here. Reading it gives 0, but a write must fail and not land
    // on some other byte.
    EXPECT_FALSE(rom->WriteRomByte(RomPosition(1), 1).ok());
}

TEST(RomFile, RefusesAFileTooShortForTheEnemyTable)
{
    const struct
    {
        TestImage::Kind kind;
        std::size_t size;
        bool opens;
    } cases[] = {
        {TestImage::Kind::CopierHeader, 1436763, true},
        {TestImage::Kind::CopierHeader, 1436762, false},
        {TestImage::Kind::NoCopierHeader, 1436251, true},
        {TestImage::Kind::NoCopierHeader, 1436250, false},
        {TestImage::Kind::NoTitle, 1436762, false},
        {TestImage::Kind::NoTitle, 100, false},
    };
    for (const auto& c : cases) {
        TestImage image(c.kind, c.size);
        const auto opened = RomFile::open(image.path());
        EXPECT_EQ(opened.file != nullptr, c.opens) << c.size;
        if (!c.opens) {
            EXPECT_NE(opened.error.find(image.path()), std::string::npos) << opened.error;
            EXPECT_NE(opened.error.find(std::to_string(c.size) + " bytes"), std::string::npos)
                << opened.error;
        }
    }
}

TEST(RomFile, OpenFailuresNameTheFileAndTheReason)
{
    TemporaryFolder folder;
    const std::string missing = folder.path() + "/missing.smc";
    auto opened = RomFile::open(missing);
    EXPECT_FALSE(opened.file);
    EXPECT_NE(opened.error.find(missing), std::string::npos);
    EXPECT_NE(opened.error.find("No such file or directory"), std::string::npos) << opened.error;

    // A folder exists, so this covers a path that is found but is not a usable file.
    opened = RomFile::open(folder.path());
    EXPECT_FALSE(opened.file);
    EXPECT_NE(opened.error.find(folder.path()), std::string::npos);
}

TEST(RomFile, RefusesAFileLockedByAnotherProgram)
{
    TestImage image;
    // flock ties the lock to the open file description, so a second open in the same process
    // conflicts just as another program's would.
    const int other = ::open(image.path().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const auto opened = RomFile::open(image.path());
    EXPECT_FALSE(opened.file);
    EXPECT_NE(opened.error.find("lock"), std::string::npos) << opened.error;
    ::close(other);
    // Closing the other descriptor released its lock, so the same file must now open; the lock was
    // the sole reason for the refusal.
    EXPECT_TRUE(RomFile::open(image.path()).file);
}

TEST(RomFile, ReadsPastTheEndGiveZeroAndWritesThereAreRefused)
{
    TestImage image;
    image.put(RomPosition(TestImage::kFullSize), {0x99});
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    const RomPosition last(static_cast<std::int32_t>(TestImage::kFullSize));
    EXPECT_EQ(rom->ReadRomByte(last), 0x99);
    EXPECT_EQ(rom->ReadRomByte(last + 1), 0);
    EXPECT_EQ(rom->ReadRomByte(RomPosition(0)), 0);

    // The buffer is filled with 0xAB so that the zeros expected below must have been written by
    // read(), not left over.
    std::vector<Byte> across(4, 0xAB);
    // Starts one byte before the last: an untouched 0, then 0x99, then two positions past the end
    // that read as 0.
    EXPECT_TRUE(rom->read(last + -1, across).ok());
    EXPECT_EQ(across, (std::vector<Byte>{0, 0x99, 0, 0}));

    EXPECT_FALSE(rom->WriteRomByte(last + 1, 1).ok());
    EXPECT_FALSE(rom->WriteRomByte(RomPosition(0), 1).ok());
    const std::vector<Byte> twoBytes = {1, 2};
    EXPECT_FALSE(rom->write(last, twoBytes).ok()); // refused whole, not cut
    EXPECT_EQ(image.at(last), 0x99);
    EXPECT_EQ(std::filesystem::file_size(image.path()), TestImage::kFullSize);
}

TEST(RomFile, WritesReachTheFileAtOnceAndNeverChangeItsLength)
{
    TestImage image;
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    ASSERT_TRUE(rom->WriteRomByte(RomPosition(1415144), 0x42).ok());
    EXPECT_EQ(image.at(RomPosition(1415144)), 0x42); // read by another handle, no close between
    const std::vector<Byte> record(94, 0x17);
    // The 94 bytes run from 1436670 to 1436763, the last position that a file must have to be
    // opened.
    ASSERT_TRUE(rom->write(RomPosition(1436670), record).ok());
    EXPECT_EQ(image.bytesAt(RomPosition(1436670), 94), record);
    // Nothing is cached: a change made behind its back is read back.
    image.put(RomPosition(1415144), {0x43});
    EXPECT_EQ(rom->ReadRomByte(RomPosition(1415144)), 0x43);
    EXPECT_EQ(std::filesystem::file_size(image.path()), TestImage::kFullSize);
}

// A write the system refuses is reported with its reason.
TEST(RomFile, AFailingWriteIsReported)
{
    TestImage image;
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);

    // The failure object lives only inside the lambda. The write's status is returned before the
    // object is destroyed, and the checks below run after it is gone.
    const RomStatus status = [&rom] {
        const tervik::testing::WriteFailure failure;
        return rom->WriteRomByte(RomPosition(1415144), 0x42);
    }();

    EXPECT_FALSE(status.ok());
    // The reason must be the system's own text for the error code, not a general message.
    EXPECT_EQ(status.reason(), std::strerror(EFBIG));
    // The byte still holds the image's initial 0, so the failed write left nothing behind.
    EXPECT_EQ(image.at(RomPosition(1415144)), 0);
}
