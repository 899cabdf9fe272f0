#include "core/history/image_history.h"

#include "core/compare/image_snapshot.h"
#include "core/history/step_words.h"
#include "core/transfer/table_files.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tervik;
using namespace tervik::history;
using tervik::testing::TemporaryFolder;
using tervik::testing::TestImage;
using tervik::testing::WriteFailure;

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

// Runs body in a child process and returns how it ended: its exit status, or -1 for a signal.
int inChild(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// An import of every enemy's HP (one changed run per record), as tervik-cli import makes it.
WriteSet importOfEveryHp(const RomFile& rom, int hp)
{
    std::string csv = "number,hp\n";
    for (int e = 1; e <= 230; ++e)
        csv += std::to_string(e) + "," + std::to_string(hp + e) + "\n";
    const auto snapshot = compare::ImageSnapshot::read(rom);
    return transfer::planImport(*snapshot.snapshot, csv, transfer::Format::Csv, "enemies").step;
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
    const std::vector<Byte> original = image.bytes();
    std::vector<Byte> afterTwo;
    {
        Opened o = openWithHistory(image);
        EXPECT_TRUE(o.history->isOn());
        EXPECT_FALSE(std::filesystem::exists(ImageHistory::historyPath(image.path())));
        ASSERT_TRUE(o.rom->commit(hpWrite(94, 0)).ok());
        ASSERT_TRUE(o.rom->commit(hpWrite(120, 0)).ok());
        EXPECT_TRUE(std::filesystem::exists(ImageHistory::historyPath(image.path())));
        EXPECT_EQ(image.at(kHp), 120);
        afterTwo = image.bytes();
        EXPECT_EQ(image.changedPositions(original, afterTwo),
                  (std::vector<std::int32_t>{kHp.value()}));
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
    EXPECT_TRUE(image.bytes() == afterTwo);
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    EXPECT_TRUE(image.bytes() == original);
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
    const std::vector<Byte> afterAll = image.bytes();
    ASSERT_TRUE(o.history->revertTo(*o.rom, second).ok());
    EXPECT_EQ(image.at(kHp), 1);
    EXPECT_EQ(image.at(RomPosition(1415144 + 41)), 0);
    // Nothing else changed.
    EXPECT_EQ(image.changedPositions(afterAll, image.bytes()),
              (std::vector<std::int32_t>{kHp.value(), 1415144 + 41}));
    EXPECT_EQ(o.history->undoable()->what, "revert");
    ASSERT_TRUE(o.history->undo(*o.rom).ok()); // one undo takes the revert back whole
    EXPECT_TRUE(image.bytes() == afterAll);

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

// The program is stopped after each record of a 230-record import has reached the image: the
// next open offers the step to be finished or rolled back, either leaves the image exactly as
// after or as before the import, and every earlier step undoes afterwards.
TEST(ImageHistory, AnImportStoppedAtAnyRecordIsFinishedOrRolledBack)
{
    setFlushing(false); // a stopped process loses nothing it wrote; a power cut is not tried
    TestImage base;
    std::vector<Byte> original = base.bytes();
    // Three earlier steps on the same records.
    {
        Opened o = openWithHistory(base);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(o.rom->commit(importOfEveryHp(*o.rom, 100 * i)).ok());
    }
    std::vector<Byte> beforeImport = base.bytes();
    std::vector<Byte> afterImport;
    {
        TestImage scratch(beforeImport);
        Opened o = openWithHistory(scratch);
        ASSERT_TRUE(o.rom->commit(importOfEveryHp(*o.rom, 1000)).ok());
        afterImport = scratch.bytes();
    }
    std::string history;
    {
        std::ifstream in(ImageHistory::historyPath(base.path()), std::ios::binary);
        history.assign(std::istreambuf_iterator<char>(in), {});
    }

    for (int written = 1; written < 230; ++written) {
        SCOPED_TRACE(written);
        TestImage image(beforeImport);
        std::ofstream(ImageHistory::historyPath(image.path()), std::ios::binary) << history;
        const int stopped = inChild([&] {
            Opened o = openWithHistory(image);
            setStopPoint(StopPoint::AfterSpanWrite, written);
            (void)o.rom->commit(importOfEveryHp(*o.rom, 1000));
        });
        ASSERT_EQ(stopped, kStopExitCode);
        const bool finish = written % 2 == 0;
        {
            Opened o = openWithHistory(image);
            EXPECT_TRUE(o.notices.empty());
            const Recovery* recovery = o.history->pendingRecovery();
            ASSERT_TRUE(recovery);
            EXPECT_EQ(recovery->recordsWritten, written);
            EXPECT_EQ(recovery->recordsTotal, 230);
            EXPECT_TRUE(recovery->foreign.empty());
            EXPECT_NE(
                recovery->summary().find(std::to_string(written) + " of 230 records were written"),
                std::string::npos)
                << recovery->summary();
            ASSERT_TRUE((finish ? o.history->finish(*o.rom) : o.history->rollBack(*o.rom)).ok());
            EXPECT_FALSE(o.history->pendingRecovery());
            EXPECT_TRUE(image.bytes() == (finish ? afterImport : beforeImport));
        }
        // The interrupted step stays listed with its state; nothing is offered again.
        Opened o = openWithHistory(image);
        EXPECT_TRUE(o.notices.empty());
        EXPECT_FALSE(o.history->pendingRecovery());
        StepReader reader(*o.history);
        Entry newest;
        Entry torn;
        ASSERT_TRUE(reader.next(newest));
        ASSERT_TRUE(reader.next(torn));
        EXPECT_EQ(newest.what, finish ? "finish" : "roll back");
        EXPECT_EQ(torn.state, Entry::State::Interrupted);
        EXPECT_EQ(stateText(torn),
                  "interrupted: " + std::to_string(written) + " of 230 records written");
        // The finish or roll back, the interrupted step and every earlier one undo in turn.
        for (int undo = 0; undo < 5; ++undo)
            ASSERT_TRUE(o.history->undo(*o.rom).ok()) << undo;
        EXPECT_FALSE(o.history->undoable());
        EXPECT_TRUE(image.bytes() == original);
    }
    setFlushing(true);
}

// Several steps write the same fields over and over, far more than a thousand of them: a
// revert leaves each position as it was before the oldest step reverted, as undoing them one at
// a time does, and changes nothing else.
TEST(ImageHistory, RevertEqualsUndoingEveryStepOneAtATime)
{
    setFlushing(false);
    TestImage image;
    constexpr int kSteps = 1500;
    {
        Opened o = openWithHistory(image);
        std::mt19937 random(7);
        for (int i = 0; i < kSteps; ++i) {
            WriteSet set;
            set.table = "enemies";
            const int e = static_cast<int>(random() % 3);
            set.records = {e + 1};
            // HP and money of one of three enemies, now and then the whole record.
            const RomPosition record(1415144 + 94 * e);
            if (i % 50 == 0) {
                std::vector<Byte> bytes(94);
                for (Byte& b : bytes)
                    b = static_cast<Byte>(random());
                set.writes.push_back(PendingWrite{record, bytes});
            } else {
                set.writes.push_back(PendingWrite{
                    record + 33, {static_cast<Byte>(random()), static_cast<Byte>(random())}});
                set.writes.push_back(PendingWrite{record + 41, {static_cast<Byte>(i)}});
            }
            ASSERT_TRUE(o.rom->commit(set).ok());
        }
    }
    for (const std::uint64_t from : {std::uint64_t{1}, std::uint64_t{230}, std::uint64_t{1201}}) {
        SCOPED_TRACE(from);
        const std::vector<Byte> before = image.bytes();
        Opened o = openWithHistory(image); // read back from the file, checkpoints and all
        ASSERT_TRUE(o.history->revertTo(*o.rom, from).ok());
        const std::vector<Byte> reverted = image.bytes();
        ASSERT_TRUE(o.history->undo(*o.rom).ok()); // the revert is one step
        ASSERT_TRUE(image.bytes() == before);
        int undone = 0;
        while (o.history->undoable() && o.history->undoable()->id >= from) {
            ASSERT_TRUE(o.history->undo(*o.rom).ok());
            ++undone;
        }
        EXPECT_EQ(undone, kSteps - static_cast<int>(from) + 1);
        EXPECT_TRUE(image.bytes() == reverted);
        for (int i = 0; i < undone; ++i) // the steps again; the revert stays undone
            ASSERT_TRUE(o.history->redo(*o.rom).ok());
        ASSERT_TRUE(image.bytes() == before);
    }
    setFlushing(true);
}

// Applies, undos and redos in random order, with the history opened again now and then: the
// steps Undo and Redo would take are the same after every open, whatever checkpoints lie
// between, and the image goes back to where it started.
// The history's lines of one kind ("K " for the checkpoints), with their offsets.
std::vector<std::pair<std::int64_t, std::string>> linesOf(const std::string& path,
                                                          std::string_view kind)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::pair<std::int64_t, std::string>> lines;
    std::string line;
    std::int64_t at = 0;
    while (std::getline(in, line)) {
        if (line.starts_with(kind))
            lines.emplace_back(at, line);
        at += static_cast<std::int64_t>(line.size()) + 1;
    }
    return lines;
}

// Through checkpoints whole and as deltas over the one before (their chains followed back at
// each open), the stacks stand as they were written.
TEST(ImageHistory, TheStacksSurviveCheckpointsAndOpens)
{
    setFlushing(false);
    TestImage image;
    const std::vector<Byte> original = image.bytes();
    auto o = std::make_unique<Opened>(openWithHistory(image));
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        const unsigned choice = random() % 10;
        if (choice < 2 && o->history->undoable()) {
            ASSERT_TRUE(o->history->undo(*o->rom).ok()) << i;
        } else if (choice < 3 && o->history->redoable()) {
            ASSERT_TRUE(o->history->redo(*o->rom).ok()) << i;
        } else {
            ASSERT_TRUE(
                o->rom->commit(hpWrite(static_cast<Byte>(i), static_cast<Byte>(i >> 8))).ok());
        }
        if (i % 97 == 0) {
            const auto ids = [](const Opened& each) {
                return std::pair{each.history->undoable() ? each.history->undoable()->id : 0,
                                 each.history->redoable() ? each.history->redoable()->id : 0};
            };
            const auto before = ids(*o);
            o.reset();
            o = std::make_unique<Opened>(openWithHistory(image));
            EXPECT_TRUE(o->notices.empty());
            EXPECT_EQ(ids(*o), before) << i;
        }
    }
    // Both kinds were written, each delta naming an earlier checkpoint's line.
    const auto checkpoints = linesOf(ImageHistory::historyPath(image.path()), "K ");
    ASSERT_GE(checkpoints.size(), 10u);
    std::size_t deltas = 0;
    for (const auto& [at, text] : checkpoints) {
        const auto mark = text.find(" @");
        if (mark == std::string::npos)
            continue;
        ++deltas;
        const std::int64_t previous = std::stoll(text.substr(mark + 2));
        EXPECT_TRUE(std::any_of(checkpoints.begin(), checkpoints.end(), [&](const auto& c) {
            return c.first == previous;
        })) << text;
        EXPECT_LT(previous, at);
    }
    EXPECT_GE(deltas, 5u);
    EXPECT_LT(deltas, checkpoints.size());
    while (o->history->undoable())
        ASSERT_TRUE(o->history->undo(*o->rom).ok());
    EXPECT_TRUE(image.bytes() == original);
    setFlushing(true);
}

// A checkpoint whose chain cannot be followed back (a line of it damaged) is passed over: the
// lines before it give the same stacks, and only the damaged line is set aside.
TEST(ImageHistory, ADeltaCheckpointOverADamagedOneIsPassedOver)
{
    setFlushing(false);
    TestImage image;
    const std::vector<Byte> original = image.bytes();
    std::pair<std::uint64_t, std::uint64_t> before;
    {
        Opened o = openWithHistory(image);
        std::mt19937 random(5);
        for (int i = 0; i < 1500; ++i) {
            const unsigned choice = random() % 10;
            if (choice < 3 && o.history->undoable())
                ASSERT_TRUE(o.history->undo(*o.rom).ok());
            else if (choice < 4 && o.history->redoable())
                ASSERT_TRUE(o.history->redo(*o.rom).ok());
            else
                ASSERT_TRUE(
                    o.rom->commit(hpWrite(static_cast<Byte>(i), static_cast<Byte>(i >> 8))).ok());
        }
        before = {o.history->undoable()->id, o.history->redoable() ? o.history->redoable()->id : 0};
    }
    const std::string path = ImageHistory::historyPath(image.path());
    const auto checkpoints = linesOf(path, "K ");
    // The whole checkpoint the last delta stands on, damaged in its middle.
    auto whole = checkpoints.rbegin();
    while (whole != checkpoints.rend() && whole->second.find(" @") != std::string::npos)
        ++whole;
    ASSERT_NE(whole, checkpoints.rend());
    ASSERT_NE(checkpoints.back().second.find(" @"), std::string::npos);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(whole->first + 4);
        file.put('9' == whole->second[4] ? '8' : '9');
    }
    Opened o = openWithHistory(image);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices.front().find("1 damaged line"), std::string::npos) << o.notices.front();
    EXPECT_EQ(o.history->undoable()->id, before.first);
    EXPECT_EQ(o.history->redoable() ? o.history->redoable()->id : 0, before.second);
    while (o.history->undoable())
        ASSERT_TRUE(o.history->undo(*o.rom).ok());
    EXPECT_TRUE(image.bytes() == original);
    setFlushing(true);
}

// A damaged line sets aside only itself: the whole lines after it stay undoable.
TEST(ImageHistory, ADamagedLineInTheMiddleSetsAsideOnlyItself)
{
    const struct
    {
        const char* name;
        char line; // the kind of line of step 4 that gets a changed byte
        bool step4Kept;
    } cases[] = {{"its entry", 'B', false}, {"its done mark", 'D', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image;
        {
            Opened o = openWithHistory(image);
            for (int e = 0; e < 5; ++e) {
                WriteSet set = hpWrite(static_cast<Byte>(10 + e), 0);
                set.records = {e + 1};
                set.writes[0].position = RomPosition(1415144 + 94 * e + 33);
                ASSERT_TRUE(o.rom->commit(set).ok());
            }
        }
        const std::string path = ImageHistory::historyPath(image.path());
        std::string text;
        {
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string prefix = std::string(1, c.line) + " 4 ";
        const auto at = text.find("\n" + prefix);
        ASSERT_NE(at, std::string::npos);
        text[at + prefix.size() + 1] ^= 1; // one changed byte
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

        const std::vector<Byte> before = image.bytes();
        {
            Opened o = openWithHistory(image);
            ASSERT_EQ(o.notices.size(), 1u);
            EXPECT_NE(o.notices[0].find(c.line == 'B' ? "2 damaged lines (of step 4)"
                                                      : "1 damaged line (of step 4)"),
                      std::string::npos)
                << o.notices[0];
            EXPECT_NE(o.notices[0].find("the steps after them are kept"), std::string::npos);
            EXPECT_TRUE(image.bytes() == before); // settling writes nothing
            // Step 5 undoes, then step 4 when its entry is whole, then step 3.
            for (const int e : c.step4Kept ? std::vector{5, 4, 3} : std::vector{5, 3}) {
                ASSERT_TRUE(o.history->undoable());
                EXPECT_EQ(o.history->undoable()->records, std::vector<int>{e});
                ASSERT_TRUE(o.history->undo(*o.rom).ok()) << e;
                EXPECT_EQ(image.at(RomPosition(1415144 + 94 * (e - 1) + 33)), 0);
            }
        }
        // Set aside once: the next open is quiet.
        Opened again = openWithHistory(image);
        EXPECT_TRUE(again.notices.empty());
        std::ifstream aside(path + ".set-aside", std::ios::binary);
        std::string asideText((std::istreambuf_iterator<char>(aside)), {});
        EXPECT_EQ(asideText.rfind(prefix, 0), 0u) << asideText;
    }
}

// The history file is never a link and never anything but a regular file: such a history is
// off, a write through it is refused unless writing without a history is allowed, and nothing
// is ever written to where the link points.
TEST(ImageHistory, ALinkOrAFolderInPlaceOfTheHistoryIsNeverWrittenThrough)
{
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {{"a link", "symbolic link"}, {"a folder", "not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image;
        const std::string path = ImageHistory::historyPath(image.path());
        const std::string victim = image.folder() + "/notes.txt";
        std::ofstream(victim) << "someone's notes\n";
        if (std::string(c.name) == "a link")
            std::filesystem::create_symlink(victim, path);
        else
            std::filesystem::create_directory(path);
        Opened o = openWithHistory(image);
        EXPECT_FALSE(o.history->isOn());
        EXPECT_NE(o.history->offReason().find(c.reason), std::string::npos)
            << o.history->offReason();
        const std::vector<Byte> before = image.bytes();
        const RomStatus refused = o.rom->commit(hpWrite(120, 0));
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.reason(), o.history->offReason());
        EXPECT_TRUE(image.bytes() == before);
        o.history->setWritesWithoutHistory(true);
        ASSERT_TRUE(o.rom->commit(hpWrite(120, 0)).ok());
        EXPECT_EQ(image.at(kHp), 120);
        std::ifstream notes(victim);
        std::string text((std::istreambuf_iterator<char>(notes)), {});
        EXPECT_EQ(text, "someone's notes\n");
        EXPECT_FALSE(std::filesystem::exists(path + ".set-aside"));
    }
}

// A full disk: the step cannot be recorded, so nothing is written.
TEST(ImageHistory, AStepThatCannotBeRecordedIsNotWritten)
{
    TestImage image;
    Opened o = openWithHistory(image);
    ASSERT_TRUE(o.rom->commit(hpWrite(1, 0)).ok());
    const std::vector<Byte> before = image.bytes();
    {
        WriteFailure full;
        WriteSet big = importOfEveryHp(*o.rom, 500); // an entry far longer than the limit
        const RomStatus status = o.rom->commit(big);
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.reason().find("cannot be written"), std::string::npos) << status.reason();
    }
    EXPECT_TRUE(image.bytes() == before);
    EXPECT_FALSE(o.history->isOn());
}

// After the program's own crash left an unfinished step over an earlier step's bytes, an undo
// of the earlier one says so instead of blaming another program.
TEST(ImageHistory, AnUndoBlockedByAnInterruptedStepSaysSo)
{
    TestImage image;
    {
        Opened o = openWithHistory(image);
        ASSERT_TRUE(o.rom->commit(hpWrite(50, 0)).ok());
    }
    ASSERT_EQ(inChild([&] {
                  Opened o = openWithHistory(image);
                  setStopPoint(StopPoint::AfterImageWrite);
                  (void)o.rom->commit(importOfEveryHp(*o.rom, 1000));
              }),
              kStopExitCode);
    image.put(RomPosition(1415144 + 94 + 33), {7, 7}); // another program, on enemy 2
    Opened o = openWithHistory(image);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].find("Enemies 2, hp"), std::string::npos) << o.notices[0];
    const std::vector<Byte> before = image.bytes();
    const RomStatus status = o.history->undo(*o.rom);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("Enemies 1, hp holds what an interrupted import (step 2"),
              std::string::npos)
        << status.reason();
    EXPECT_EQ(status.reason().find("another program"), std::string::npos) << status.reason();
    EXPECT_TRUE(image.bytes() == before);
}

// A stop at each point of a write, then an open, more steps and another open: no notice the
// second time, every step undoes back to the start, and what could be redone still can.
TEST(ImageHistory, StepsStaySettledAcrossSeveralOpens)
{
    const struct
    {
        const char* name;
        StopPoint point;
        int count;
        std::size_t firstNotices;
    } cases[] = {
        {"inside the entry", StopPoint::InsideEntry, 1, 1},
        {"after the entry", StopPoint::AfterBegin, 1, 0},
        {"after the first run", StopPoint::AfterSpanWrite, 1, 0},
        {"after the image write", StopPoint::AfterImageWrite, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image;
        const std::vector<Byte> original = image.bytes();
        {
            Opened o = openWithHistory(image);
            ASSERT_TRUE(o.rom->commit(hpWrite(1, 0)).ok());
            ASSERT_TRUE(o.rom->commit(hpWrite(2, 0)).ok());
        }
        ASSERT_EQ(inChild([&] {
                      Opened o = openWithHistory(image);
                      setStopPoint(c.point, c.count);
                      WriteSet two = hpWrite(3, 0);
                      two.records = {1, 2};
                      two.writes.push_back(PendingWrite{RomPosition(1415144 + 94 + 33), {4}});
                      (void)o.rom->commit(two);
                  }),
                  kStopExitCode);
        {
            Opened o = openWithHistory(image);
            EXPECT_EQ(o.notices.size(), c.firstNotices);
            if (o.history->pendingRecovery()) {
                ASSERT_TRUE(o.history->rollBack(*o.rom).ok());
            }
            ASSERT_TRUE(o.rom->commit(hpWrite(5, 0)).ok());
            ASSERT_TRUE(o.rom->commit(hpWrite(6, 0)).ok());
            ASSERT_TRUE(o.history->undo(*o.rom).ok()); // 6 can be redone
        }
        Opened o = openWithHistory(image);
        EXPECT_TRUE(o.notices.empty());
        EXPECT_FALSE(o.history->pendingRecovery());
        ASSERT_TRUE(o.history->redoable());
        ASSERT_TRUE(o.history->redo(*o.rom).ok());
        EXPECT_EQ(image.at(kHp), 6);
        while (o.history->undoable())
            ASSERT_TRUE(o.history->undo(*o.rom).ok());
        EXPECT_TRUE(image.bytes() == original);
    }
}

// Undo, redo and revert, like an apply, never write to a file that was replaced or deleted.
TEST(ImageHistory, UndoRedoAndRevertRefuseAReplacedOrDeletedFile)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "replaced");
        TestImage image;
        Opened o = openWithHistory(image);
        ASSERT_TRUE(o.rom->commit(hpWrite(1, 0)).ok());
        ASSERT_TRUE(o.rom->commit(hpWrite(2, 0)).ok());
        ASSERT_TRUE(o.history->undo(*o.rom).ok());
        const std::vector<Byte> contents = image.bytes();
        if (deleted) {
            std::filesystem::remove(image.path());
        } else {
            std::ofstream(image.path() + ".new", std::ios::binary)
                .write(reinterpret_cast<const char*>(contents.data()),
                       static_cast<std::streamsize>(contents.size()));
            std::filesystem::rename(image.path() + ".new", image.path());
        }
        const RomStatus undone = o.history->undo(*o.rom);
        const RomStatus redone = o.history->redo(*o.rom);
        const RomStatus reverted = o.history->revertTo(*o.rom, 1);
        for (const RomStatus* status : {&undone, &redone, &reverted}) {
            EXPECT_TRUE(status->isReplaced()) << status->reason();
            EXPECT_NE(status->reason().find(deleted ? "was deleted" : "was replaced"),
                      std::string::npos)
                << status->reason();
        }
        if (!deleted) {
            EXPECT_TRUE(image.bytes() == contents);
        }
    }
}

// A disk that fills up in the middle of a step: every byte written before the failure, those of
// the run that failed part-way included, gets its old value back, and the step is dropped, not
// left for recover.
TEST(ImageHistory, AWriteThatFailsHalfWayPutsBackEveryByte)
{
    TestImage image;
    Opened o = openWithHistory(image);
    ASSERT_TRUE(o.rom->commit(hpWrite(1, 0)).ok());
    const std::vector<Byte> before = image.bytes();
    const WriteSet import = importOfEveryHp(*o.rom, 1000);
    ASSERT_EQ(import.writes.size(), 230u);
    // The disk is full one byte into enemy 100's HP: 99 records and a half are written.
    const RomPosition hundred{1415144 + 94 * 99 + 33};
    RomStatus status = RomStatus::success();
    {
        WriteFailure full(static_cast<std::uint64_t>(image.offsetOf(hundred) + 1));
        status = o.rom->commit(import);
    }
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(image.bytes() == before)
        << "positions changed: " << image.changedPositions(before, image.bytes()).size();
    EXPECT_FALSE(o.history->pendingRecovery());
    ASSERT_TRUE(o.history->undoable());
    EXPECT_EQ(o.history->undoable()->records, std::vector<int>{1}); // the step before
    const std::vector<Entry> all = o.history->readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.back().state, Entry::State::Dropped);
    // The next open finds nothing to settle or to recover.
    o = Opened();
    Opened again = openWithHistory(image);
    EXPECT_TRUE(again.notices.empty());
    EXPECT_FALSE(again.history->pendingRecovery());
    ASSERT_TRUE(again.history->undo(*again.rom).ok());
    EXPECT_EQ(image.at(kHp), 0);
}

// A torn end that cannot be set aside (the disk is full) is not said to be: nothing is cut from
// the history, which is off until the next open can set it aside.
TEST(ImageHistory, ATornEndIsSaidToBeSetAsideOnlyOnceItIs)
{
    TestImage image;
    {
        Opened o = openWithHistory(image);
        ASSERT_TRUE(o.rom->commit(hpWrite(9, 0)).ok());
    }
    const std::string path = ImageHistory::historyPath(image.path());
    const std::string torn = "B 2 " + std::string(20000, '7'); // far more than the disk holds
    std::ofstream(path, std::ios::binary | std::ios::app) << torn;
    const auto historyBytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string held = historyBytes();
    {
        WriteFailure full(4096);
        Opened o = openWithHistory(image);
        ASSERT_EQ(o.notices.size(), 1u);
        EXPECT_NE(o.notices[0].find("could not be set aside"), std::string::npos) << o.notices[0];
        EXPECT_EQ(o.notices[0].find("were set aside"), std::string::npos) << o.notices[0];
        EXPECT_FALSE(o.history->isOn());
        EXPECT_EQ(historyBytes(), held);
    }
    Opened o = openWithHistory(image);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].find("were set aside"), std::string::npos) << o.notices[0];
    std::ifstream aside(path + ".set-aside", std::ios::binary);
    const std::string asideText((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_NE(asideText.find(torn), std::string::npos);
    ASSERT_TRUE(o.history->undo(*o.rom).ok());
    EXPECT_EQ(image.at(kHp), 0);
}

// Reading lines backwards and forwards costs what the bytes cost, however long a line is: a
// 20 MB line (no line of ours is so long but a step of a whole image) is read in about the time
// reading it once takes, and is set aside like any damaged line; one past the longest line a
// step can hold is set aside without being held.
TEST(HistoryLines, LongLinesAreReadInLinearTime)
{
    const struct
    {
        const char* name;
        std::size_t length;
    } cases[] = {{"20 MB", 20'000'000}, {"past the longest line", kLongestLine + 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image;
        {
            Opened o = openWithHistory(image);
            ASSERT_TRUE(o.rom->commit(hpWrite(5, 0)).ok());
        }
        const std::string path = ImageHistory::historyPath(image.path());
        {
            // A line of one letter and then a step after it.
            std::ofstream out(path, std::ios::binary | std::ios::app);
            const std::string block(1 << 20, 'x');
            for (std::size_t done = 0; done < c.length; done += block.size())
                out.write(block.data(),
                          static_cast<std::streamsize>(std::min(block.size(), c.length - done)));
            out << "\n";
        }
        const auto started = std::chrono::steady_clock::now();
        {
            Opened o = openWithHistory(image);
            ASSERT_EQ(o.notices.size(), 1u);
            EXPECT_NE(o.notices[0].find("1 damaged line"), std::string::npos) << o.notices[0];
            ASSERT_TRUE(o.rom->commit(hpWrite(6, 0)).ok());
            StepReader steps(*o.history);
            Entry newest;
            ASSERT_TRUE(steps.next(newest));
            EXPECT_EQ(newest.records, std::vector<int>{1});
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Quadratic reading took minutes here; linear takes well under a second without the
        // sanitizers.
        EXPECT_LT(seconds, 20.0);
        EXPECT_EQ(std::filesystem::file_size(path + ".set-aside"), c.length + 1);
        Opened o = openWithHistory(image);
        EXPECT_TRUE(o.notices.empty());
        ASSERT_TRUE(o.history->undo(*o.rom).ok());
        EXPECT_EQ(image.at(kHp), 5);
        ASSERT_TRUE(o.history->undo(*o.rom).ok());
        EXPECT_EQ(image.at(kHp), 0);
    }
}

// The line readers against a plain split of the file: lines of every length around the block
// size, read forwards from the start and backwards from the end.
TEST(HistoryLines, ForwardAndBackwardReadTheSameLines)
{
    TemporaryFolder folder;
    const std::string path = folder.path() + "/lines";
    std::vector<std::string> lines;
    std::string text;
    for (const std::size_t length : {0, 1, 5, 16383, 16384, 16385, 40000, 2, 0, 100000, 7}) {
        lines.push_back(std::string(length, static_cast<char>('a' + lines.size())));
        text += lines.back() + "\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const LineReader reader(fd);
    ForwardLines forward(reader, 0);
    std::string line;
    std::int64_t start = 0;
    std::int64_t expectedStart = 0;
    for (const std::string& wanted : lines) {
        ASSERT_TRUE(forward.next(line, start));
        EXPECT_EQ(line, wanted);
        EXPECT_EQ(start, expectedStart);
        expectedStart += static_cast<std::int64_t>(wanted.size()) + 1;
    }
    EXPECT_FALSE(forward.next(line, start));
    BackwardLines backward(reader, reader.size());
    for (auto wanted = lines.rbegin(); wanted != lines.rend(); ++wanted) {
        ASSERT_TRUE(backward.previous(line, start));
        EXPECT_EQ(line, *wanted);
        expectedStart -= static_cast<std::int64_t>(wanted->size()) + 1;
        EXPECT_EQ(start, expectedStart);
        EXPECT_FALSE(backward.overlong());
    }
    EXPECT_FALSE(backward.previous(line, start));
    ::close(fd);
}

// A revert names the records its bytes change, not those of steps whose changes cancel out;
// planning it writes nothing.
TEST(ImageHistory, ARevertNamesOnlyTheRecordsItChanges)
{
    TestImage image;
    Opened o = openWithHistory(image);
    const auto hpOf = [](int enemy, Byte hp) {
        WriteSet set = hpWrite(hp, 0);
        set.records = {enemy};
        set.writes[0].position = RomPosition(1415144 + 94 * (enemy - 1) + 33);
        return set;
    };
    ASSERT_TRUE(o.rom->commit(hpOf(1, 5)).ok());
    ASSERT_TRUE(o.rom->commit(hpOf(2, 9)).ok());
    ASSERT_TRUE(o.rom->commit(hpOf(2, 0)).ok()); // enemy 2 back as it was
    const std::vector<Byte> before = image.bytes();
    const ImageHistory::RevertPlan plan = o.history->planRevert(*o.rom, 1);
    ASSERT_TRUE(plan.status.ok()) << plan.status.reason();
    EXPECT_EQ(plan.step.table, "enemies");
    EXPECT_EQ(plan.step.records, std::vector<int>{1});
    EXPECT_TRUE(image.bytes() == before);
    const ImageHistory::RevertPlan none = o.history->planRevert(*o.rom, 2);
    ASSERT_TRUE(none.status.ok());
    EXPECT_TRUE(none.step.spans.empty()); // enemy 2 holds what it held before step 2
    ASSERT_TRUE(o.history->revertTo(*o.rom, 1).ok());
    EXPECT_EQ(image.at(kHp), 0);
    EXPECT_EQ(o.history->undoable()->records, std::vector<int>{1});
}
