/*
 * Checks how an image opened from disk maps one-based positions to file bytes, and that opening,
 * reading and writing refuse what does not fit. Positions count a 512-byte copier header whether
 * or not the file has one, so a file offset is the position minus 1 with the header and minus 513
 * without it. The tests make a temporary image or folder and open it through RomFile; several then
 * look at the same path through TestImage, independently of the open object. The lock tests add a
 * forked child, because POSIX record locks never conflict within one process.
 */
#include "core/image/rom_file.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tervik;
using tervik::testing::TemporaryFolder;
using tervik::testing::TestImage;

namespace {

// The check here does not stop the caller, since a fatal assertion cannot be used in a function
// that returns a value. Callers therefore assert the pointer themselves before using it.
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
    // The byte is placed by position before opening, so each layout must translate it alike:
    // position 1415144 is offset 1415143 with the header and 1414631 without. The untitled image
    // is expected to be read as if it had the header.
    for (const auto& c : cases) {
        TestImage image(c.kind);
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
    EXPECT_EQ(image.changedPositions(before, image.bytes()), std::vector<std::int32_t>{1412987});
    // Looks at the raw offset, 1412474, so the check does not rest on position arithmetic alone.
    EXPECT_EQ(image.bytes().at(1412987 - 513), 0x77);
    // Positions in the header that is not there lie before the file.
    EXPECT_EQ(rom->ReadRomByte(RomPosition(1)), 0);
    // Position 1 would be offset -512 here; the write has to fail, while the read above can only
    // answer 0.
    EXPECT_FALSE(rom->WriteRomByte(RomPosition(1), 1).ok());
}

TEST(RomFile, RefusesAFileTooShortForTheEnemyTable)
{
    // The sizes sit on either side of the limit. The last 94-byte enemy record starts at position
    // 1436670 and ends at 1436763, so that is the shortest file with a header; without one, 512
    // bytes fewer will do, 1436251.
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

    // A folder exists but is no image; only the path is looked for in the message, not a
    // particular reason.
    opened = RomFile::open(folder.path());
    EXPECT_FALSE(opened.file);
    EXPECT_NE(opened.error.find(folder.path()), std::string::npos);
}

// The three ways programs lock a file: flock, and the POSIX record locks of fcntl and lockf.
enum class LockKind
{
    Flock,
    Fcntl,
    Lockf,
};

// Takes a lock of one kind on the whole file through a descriptor of its own; true when taken.
bool takeLock(int descriptor, LockKind kind)
{
    // Every variant is non-blocking, so a lock held elsewhere comes back as false instead of
    // hanging the test.
    switch (kind) {
    case LockKind::Flock:
        return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    case LockKind::Fcntl: {
        // The word struct is needed because the function flock hides the type of the same name.
        // Zeroed start and length mean from the first byte to the end of the file, however long it
        // is.
        struct flock record
        {};
        record.l_type = F_WRLCK;
        record.l_whence = SEEK_SET;
        return ::fcntl(descriptor, F_SETLK, &record) == 0;
    }
    case LockKind::Lockf:
        // Length 0 reaches from the current offset to the end; the callers pass a descriptor just
        // opened, so that is the whole file.
        return ::lockf(descriptor, F_TLOCK, 0) == 0;
    }
    return false;
}

class RomFileLocks : public ::testing::TestWithParam<LockKind>
{};

// Another process holds the lock: the file is refused, and opens once the lock is gone.
TEST_P(RomFileLocks, AFileLockedByAnotherProgramIsRefused)
{
    TestImage image;
    // Two pipes set the order: the child reports on the first once it has tried the lock, then
    // holds it until a byte arrives on the second.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int descriptor = ::open(image.path().c_str(), O_RDWR);
        const char taken = descriptor >= 0 && takeLock(descriptor, GetParam()) ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    char taken = 'n';
    // Blocks until the child has reported, so the open below cannot run before the lock is held.
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    const auto opened = RomFile::open(image.path());
    EXPECT_FALSE(opened.file);
    EXPECT_NE(opened.error.find("another program holds a lock on it"), std::string::npos)
        << opened.error;
    (void)!::write(release[1], "x", 1);
    // The child's locks go when it exits, so it must be reaped before the last open, which would
    // otherwise race with it.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    EXPECT_TRUE(RomFile::open(image.path()).file);
}

// While the image is open, another process can take no lock of this kind on it.
TEST_P(RomFileLocks, AnOpenImageIsLockedAgainstOtherPrograms)
{
    TestImage image;
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child needs a descriptor of its own: a flock lock belongs to the open file
        // description, which an inherited descriptor would share with the parent. Record locks are
        // not inherited through fork, so those conflict too. Leaving by _exit keeps the child from
        // destroying its copies of the image and the open file.
        const int descriptor = ::open(image.path().c_str(), O_RDWR);
        ::_exit(descriptor >= 0 && takeLock(descriptor, GetParam()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the other program took the lock";
}

// The generator names each instance after its lock kind, so a failure reads as flock, fcntl or
// lockf rather than as an index.
INSTANTIATE_TEST_SUITE_P(EveryKind, RomFileLocks,
                         ::testing::Values(LockKind::Flock, LockKind::Fcntl, LockKind::Lockf),
                         [](const auto& instance) {
                             switch (instance.param) {
                             case LockKind::Flock:
                                 return std::string("flock");
                             case LockKind::Fcntl:
                                 return std::string("fcntl");
                             case LockKind::Lockf:
                                 return std::string("lockf");
                             }
                             return std::string();
                         });

TEST(RomFile, TheSameFileCannotBeOpenedTwice)
{
    TestImage image;
    auto first = openOrFail(image.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(RomFile::open(image.path()).file);
    // The refused second open must leave the first object still matching its file; only destroying
    // it frees the file for the next open.
    EXPECT_TRUE(first->isFileAt(image.path()));
    first.reset();
    EXPECT_TRUE(RomFile::open(image.path()).file);
}

TEST(RomFile, ReadsPastTheEndFailAndWritesThereAreRefused)
{
    TestImage image;
    // A failed single-byte read gives 0, so the last byte is set to something else to tell success
    // from failure.
    image.put(RomPosition(TestImage::kFullSize), {0x99});
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    const RomPosition last(static_cast<std::int32_t>(TestImage::kFullSize));
    EXPECT_EQ(rom->ReadRomByte(last), 0x99);
    EXPECT_EQ(rom->ReadRomByte(last + 1), 0);
    EXPECT_EQ(rom->ReadRomByte(RomPosition(0)), 0);

    std::vector<Byte> across(4, 0xAB);
    // Starts one byte before the last: two of the four bytes exist, yet the read fails and the
    // whole buffer is cleared, including the part that could have been read.
    EXPECT_FALSE(rom->read(last + -1, across).ok());
    EXPECT_EQ(across, (std::vector<Byte>(4, 0))); // no bytes that look like data

    EXPECT_FALSE(rom->WriteRomByte(last + 1, 1).ok());
    EXPECT_FALSE(rom->WriteRomByte(RomPosition(0), 1).ok());
    const std::vector<Byte> twoBytes = {1, 2};
    // The first of the two bytes would fit, so the 0x99 still there afterwards shows that nothing
    // was written.
    EXPECT_FALSE(rom->write(last, twoBytes).ok()); // refused whole, not cut
    EXPECT_EQ(image.at(last), 0x99);
    EXPECT_EQ(std::filesystem::file_size(image.path()), TestImage::kFullSize);
}

TEST(RomFile, AFileShortenedWhileOpenIsReportedOnReadAndWrite)
{
    TestImage image;
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    EXPECT_TRUE(rom->checkLength().ok());
    // Cuts the file before the record at 1436670 but after the item at 1397288, whose 39 bytes end
    // at 1397326, so one read must fail and the other succeed.
    std::filesystem::resize_file(image.path(), 1420000);
    const std::string expected =
        image.path() + " is now 1420000 bytes, shorter than when it was opened";

    std::vector<Byte> record(94, 0xAB);
    const RomStatus read = rom->read(RomPosition(1436670), record);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.isShortened());
    EXPECT_EQ(read.reason(), expected);
    EXPECT_EQ(record, std::vector<Byte>(94, 0));
    const RomStatus write = rom->write(RomPosition(1436670), record);
    EXPECT_TRUE(write.isShortened());
    EXPECT_EQ(write.reason(), expected);
    EXPECT_EQ(rom->checkLength().reason(), expected);
    // A plain write past the end would have lengthened the file again; the refused one leaves it
    // as it was.
    EXPECT_EQ(std::filesystem::file_size(image.path()), 1420000u);
    // What still lies inside the file reads as before.
    std::vector<Byte> item(39);
    EXPECT_TRUE(rom->read(RomPosition(1397288), item).ok());
}

TEST(RomFile, WritesReachTheFileAtOnceAndNeverChangeItsLength)
{
    TestImage image;
    auto rom = openOrFail(image.path());
    ASSERT_TRUE(rom);
    ASSERT_TRUE(rom->WriteRomByte(RomPosition(1415144), 0x42).ok());
    EXPECT_EQ(image.at(RomPosition(1415144)), 0x42); // read by another handle, no close between
    const std::vector<Byte> record(94, 0x17);
    // The record's last byte is position 1436763, the end of the enemy table.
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

    // The lambda limits the forced failure to this one write: the guard is destroyed after the
    // status is made and before the checks read the file again.
    const RomStatus status = [&rom] {
        const tervik::testing::WriteFailure failure;
        return rom->WriteRomByte(RomPosition(1415144), 0x42);
    }();

    EXPECT_FALSE(status.ok());
    // EFBIG is the system's error for a write beyond the permitted file size; its text must come
    // through unchanged.
    EXPECT_EQ(status.reason(), std::strerror(EFBIG));
    EXPECT_EQ(image.at(RomPosition(1415144)), 0);
}
