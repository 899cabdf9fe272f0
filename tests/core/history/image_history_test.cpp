#include "core/history/image_history.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace tervik;
using namespace tervik::history;
using tervik::testing::TestImage;

namespace {

constexpr RomPosition kHp{1415144 + 33}; // enemy 1's HP

struct Opened
{
    std::unique_ptr<RomFile> rom;
    std::unique_ptr<ImageHistory> history;
    std::vector<std::string> notices;
};

Opened openWithHistory(const TestImage& image)
{
    Opened o;
    RomFile::Opened opened = RomFile::open(image.path());
    EXPECT_TRUE(opened.file) << opened.error;
    o.rom = std::move(opened.file);
    o.history = ImageHistory::open(*o.rom, o.notices);
    o.rom->setJournal(o.history.get());
    return o;
}

WriteSet hpWrite(Byte low, Byte high)
{
    WriteSet set;
    set.table = "enemies";
    set.records = {1};
    set.writes.push_back(PendingWrite{kHp, {low, high}});
    return set;
}

} // namespace

TEST(ImageHistory, EveryApplyCanBeUndoneAndRedoneAcrossRestarts)
{
    TestImage image;
    {
        Opened o = openWithHistory(image);
        EXPECT_TRUE(o.history->isOn());
        EXPECT_FALSE(std::filesystem::exists(ImageHistory::historyPath(image.path())));
        ASSERT_TRUE(o.rom->commit(hpWrite(94, 0)).ok());
        ASSERT_TRUE(o.rom->commit(hpWrite(120, 0)).ok());
        EXPECT_TRUE(std::filesystem::exists(ImageHistory::historyPath(image.path())));
        EXPECT_EQ(image.at(kHp), 120);
    }
    // Closed and opened again: Undo takes back the last apply made before.
    Opened o = openWithHistory(image);
    EXPECT_TRUE(o.notices.empty());
    ASSERT_TRUE(o.history->undoable());
    EXPECT_EQ(o.history->undoable()->what, "apply");
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    EXPECT_EQ(image.at(kHp), 94);
    ASSERT_TRUE(o.history->redoable());
    ASSERT_TRUE(o.history->redo(*o.rom).ok());
    EXPECT_EQ(image.at(kHp), 120);
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    EXPECT_EQ(image.at(kHp), 0);
    EXPECT_FALSE(o.history->undoable());
    EXPECT_FALSE(o.history->undo(*o.rom).ok());
    // A new apply after an undo drops what could be redone.
    ASSERT_TRUE(o.rom->commit(hpWrite(7, 0)).ok());
    EXPECT_FALSE(o.history->redoable());
    // Every step stays in the file.
    EXPECT_EQ(o.history->readAll().size(), 7u);
}

TEST(ImageHistory, AnApplyThatChangesNothingIsNoStep)
{
    TestImage image;
    Opened o = openWithHistory(image);
    ASSERT_TRUE(o.rom->commit(hpWrite(0, 0)).ok());
    EXPECT_TRUE(o.history->readAll().empty());
    EXPECT_FALSE(o.history->undoable());
}

TEST(ImageHistory, UndoIsRefusedWhenTheImageNoLongerHoldsTheStep)
{
    TestImage image;
    Opened o = openWithHistory(image);
    ASSERT_TRUE(o.rom->commit(hpWrite(120, 0)).ok());
    image.put(kHp, {99}); // another program writes there
    const std::vector<Byte> before = image.bytes();
    const RomStatus status = o.history->undo(*o.rom);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("Enemies 1, hp"), std::string::npos) << status.reason();
    EXPECT_EQ(image.bytes(), before);
    EXPECT_FALSE(o.history->isInPlace(*o.rom, *o.history->undoable()));
}

// Random applies over a few records: undoing them one by one gives back every earlier state
// byte for byte, and redoing them gives the states again.
TEST(ImageHistory, UndoAndRedoGiveBackEveryEarlierState)
{
    TestImage image;
    Opened o = openWithHistory(image);
    std::mt19937 random(10);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> record(0, 9);
    std::vector<std::vector<Byte>> states = {image.bytesAt(RomPosition(1415144), 940)};
    for (int i = 0; i < 60; ++i) {
        WriteSet set;
        set.table = "enemies";
        const int e = record(random);
        set.records = {e + 1};
        std::vector<Byte> bytes(94);
        for (Byte& b : bytes)
            b = static_cast<Byte>(byte(random));
        set.writes.push_back(PendingWrite{RomPosition(1415144 + 94 * e), bytes});
        ASSERT_TRUE(o.rom->commit(set).ok());
        states.push_back(image.bytesAt(RomPosition(1415144), 940));
    }
    for (int i = 60; i > 0; --i) {
        ASSERT_TRUE(o.history->undo(*o.rom).ok()) << i;
        ASSERT_EQ(image.bytesAt(RomPosition(1415144), 940), states[static_cast<std::size_t>(i - 1)])
            << i;
    }
    for (int i = 1; i <= 60; ++i) {
        ASSERT_TRUE(o.history->redo(*o.rom).ok()) << i;
        ASSERT_EQ(image.bytesAt(RomPosition(1415144), 940), states[static_cast<std::size_t>(i)]);
    }
}

TEST(ImageHistory, RevertUndoesAStepAndEveryLaterOneAsOneStep)
{
    TestImage image;
    Opened o = openWithHistory(image);
    ASSERT_TRUE(o.rom->commit(hpWrite(1, 0)).ok());
    const std::uint64_t second = 2;
    ASSERT_TRUE(o.rom->commit(hpWrite(2, 0)).ok());
    WriteSet other = hpWrite(0, 0);
    other.writes[0] = PendingWrite{RomPosition(1415144 + 41), {9}}; // enemy 1's money
    ASSERT_TRUE(o.rom->commit(other).ok());
    ASSERT_TRUE(o.history->revertTo(*o.rom, second).ok());
    EXPECT_EQ(image.at(kHp), 1);
    EXPECT_EQ(image.at(RomPosition(1415144 + 41)), 0);
    EXPECT_EQ(o.history->undoable()->what, "revert");
    ASSERT_TRUE(o.history->undo(*o.rom).ok()); // one undo takes the revert back whole
    EXPECT_EQ(image.at(kHp), 2);
    EXPECT_EQ(image.at(RomPosition(1415144 + 41)), 9);

    // Refused whole when a later step is no longer in place.
    image.put(RomPosition(1415144 + 41), {5});
    const std::vector<Byte> before = image.bytes();
    EXPECT_FALSE(o.history->revertTo(*o.rom, second).ok());
    EXPECT_EQ(image.bytes(), before);
}

// The process stops at each point of the write; the next open settles it: the image holds the
// old bytes or the new ones, and the history agrees.
TEST(ImageHistory, AStopAtAnyPointOfAWriteIsSettledAtTheNextOpen)
{
    const struct
    {
        StopPoint point;
        bool written;  // the image holds the new bytes afterwards
        bool setAside; // the history had a torn tail
    } cases[] = {
        {StopPoint::InsideEntry, false, true},
        {StopPoint::AfterBegin, false, false},
        {StopPoint::AfterImageWrite, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.point));
        TestImage image;
        {
            Opened o = openWithHistory(image);
            ASSERT_TRUE(o.rom->commit(hpWrite(50, 0)).ok()); // an earlier, finished step
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Opened o = openWithHistory(image);
            setStopPoint(c.point);
            (void)o.rom->commit(hpWrite(120, 1));
            ::_exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), kStopExitCode);

        {
            Opened o = openWithHistory(image);
            EXPECT_EQ(o.notices.size(), c.setAside ? 1u : 0u);
            EXPECT_EQ(image.at(kHp), c.written ? 120 : 50);
            ASSERT_TRUE(o.history->undoable());
            // Undo takes back the write that happened, and only that.
            ASSERT_TRUE(o.history->undo(*o.rom).ok());
            EXPECT_EQ(image.at(kHp), c.written ? 50 : 0);
            // The history goes on after the settled entry.
            ASSERT_TRUE(o.history->redo(*o.rom).ok());
        }
        Opened again = openWithHistory(image);
        EXPECT_TRUE(again.notices.empty());
        EXPECT_EQ(image.at(kHp), c.written ? 120 : 50);
    }
}

TEST(ImageHistory, AForeignTailIsSetAsideAndNeverTrusted)
{
    TestImage image;
    {
        Opened o = openWithHistory(image);
        ASSERT_TRUE(o.rom->commit(hpWrite(50, 0)).ok());
    }
    const std::string path = ImageHistory::historyPath(image.path());
    const auto goodSize = std::filesystem::file_size(path);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        std::mt19937 random(3);
        for (int i = 0; i < 300; ++i)
            out.put(static_cast<char>(random() & 0xFF));
        out << "\nB 99 2026-01-01T00:00:00Z apply enemies 1 0 1 1415177:00:FF 00000000\n";
    }
    Opened o = openWithHistory(image);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].find("set aside"), std::string::npos) << o.notices[0];
    EXPECT_EQ(std::filesystem::file_size(path), goodSize);
    EXPECT_TRUE(std::filesystem::exists(path + ".set-aside"));
    EXPECT_EQ(o.history->readAll().size(), 1u);
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    EXPECT_EQ(image.at(kHp), 0);
}

TEST(ImageHistory, AHistoryThatCannotBeWrittenIsOffAndApplyStillWrites)
{
    TestImage image;
    // A folder where the file should be: it can be neither created nor written.
    std::filesystem::create_directory(ImageHistory::historyPath(image.path()));
    Opened o = openWithHistory(image);
    EXPECT_FALSE(o.history->isOn());
    EXPECT_NE(o.history->offReason().find("tervik-history"), std::string::npos);
    // Refused unless the caller says that writing without a history is meant.
    const std::vector<Byte> before = image.bytes();
    EXPECT_FALSE(o.rom->commit(hpWrite(120, 0)).ok());
    EXPECT_EQ(image.bytes(), before);
    o.history->setWritesWithoutHistory(true);
    ASSERT_TRUE(o.rom->commit(hpWrite(120, 0)).ok());
    EXPECT_EQ(image.at(kHp), 120);
    EXPECT_FALSE(o.history->undoable());
}

TEST(ImageHistory, AWriteFoundNeitherBeforeNorAfterIsToldAndNotTrusted)
{
    TestImage image;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Opened o = openWithHistory(image);
        setStopPoint(StopPoint::AfterBegin);
        (void)o.rom->commit(hpWrite(120, 1));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    image.put(kHp, {77, 0}); // neither the bytes before nor those after
    const std::vector<Byte> before = image.bytes();
    Opened o = openWithHistory(image);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].find("Enemies 1, hp"), std::string::npos) << o.notices[0];
    EXPECT_EQ(image.bytes(), before); // nothing written
    ASSERT_EQ(o.history->readAll().size(), 1u);
    EXPECT_EQ(o.history->readAll()[0].state, Entry::State::Unknown);
    EXPECT_FALSE(o.history->undoable());
}
