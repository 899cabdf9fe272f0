/*
 * Builds small image files on disk, runs tervik-cli's commands on them inside the test process,
 * and checks the exit status, both output streams and the bytes the file holds afterwards. The
 * tests share one reading of the status: 0 is done or no difference, 1 is a difference or nothing
 * to do, 2 is a refusal. What ties the commands of one test together is the image file and the
 * history file beside it, so their order matters: an undo takes back what the command before it
 * wrote. Two tests fork, because killing an import halfway or giving up root rights must not
 * happen to the test process itself.
 */
#include "cli/commands.h"
#include "core/encounters/map_picture.h"
#include "core/history/image_history.h"
#include "core/patch/patch_formats.h"
#include "core/tables/field.h"

#include "cli_run.h"
#include "encounter_fixture.h"
#include "png_decode.h"
#include "test_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tervik;
using tervik::testing::Decoded;
using tervik::testing::decodePng;
using tervik::testing::Ran;
using tervik::testing::runCli;
using tervik::testing::TestImage;

namespace {

// What one call of cli::diff gave. The status starts at -1, which is none of the exit statuses
// expected here, so a result that was never filled in cannot pass for "no difference".
struct DiffRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// Calls cli::diff directly, past the argument parsing that cli::run does first. The reference goes
// first, and that order decides the direction of every expected line: "hp 0 -> 120" reads from
// reference to image.
DiffRun runDiff(const TestImage& reference, const TestImage& image, bool json = false)
{
    std::ostringstream out;
    std::ostringstream err;
    DiffRun run;
    run.status = cli::diff(reference.path(), image.path(), json, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Both images get the same names, as the game's tables have them.
void fillNames(TestImage& image)
{
    // Enemy records are 94 bytes long and hold the name from their second byte on, hence the + 1;
    // the record of enemy 2 starts 94 bytes after that of enemy 1. The tests below reach other
    // fields the same way, such as hp at + 33.
    image.putName(RomPosition(1415144 + 1), "Insane Cultist");         // enemy 1
    image.putName(RomPosition(1415144 + 94 + 1), "Dept. Store Spook"); // enemy 2
    // Items are 39 bytes each and numbered from 0, so item n starts at 39 * n, whereas the enemy
    // and PSI tables start with number 1. An item's name is at the very start of its record, with
    // no + 1.
    image.putName(RomPosition(1397249 + 39 * 1), "Franklin badge");    // item 1
    image.putName(RomPosition(1397249 + 39 * 2), "Teddy bear");        // item 2
    image.putName(RomPosition(1412987), "Rockin");                     // PSI 1
}

} // namespace

TEST(Diff, IdenticalImagesPrintNothingAndExit0)
{
    // Two separate files with equal content, so the comparison goes by bytes and not by path.
    TestImage reference;
    TestImage image;
    fillNames(reference);
    fillNames(image);
    const DiffRun run = runDiff(reference, image);
    EXPECT_EQ(run.status, cli::kExitSame);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(Diff, EachKindOfFieldIsShownAsTheFormShowsIt)
{
    // Each case changes one place in an otherwise equal pair of images, so exactly one line is
    // expected. Words are stored low byte first: {0x2C, 0x01} is 0x012C, which is 300. The
    // three-byte text address {0x0A, 0x00, 0xC5} is printed the same way round, as C5000A. The
    // store case changes the third byte of the 65th seven-byte record, 7 * 64 + 2, and that is
    // slot_3 of store 65.
    const struct
    {
        const char* what;
        std::int32_t position;
        std::vector<Byte> bytes;
        std::string line;
    } cases[] = {
        {"a number", 1415144 + 33, {120, 0}, "enemies 1 \"Insane Cultist\": hp 0 -> 120"},
        {"a word of a second record",
         1415144 + 94 + 58,
         {0x2C, 0x01},
         "enemies 2 \"Dept. Store Spook\": defense 0 -> 300"},
        {"a name with an escape",
         1397249 + 39 * 2 + 5,
         {0x90},
         "items 2 \"Teddy[90]bear\": name Teddy bear -> Teddy[90]bear"},
        {"a list field with a row",
         1415144 + 88,
         {1},
         "enemies 1 \"Insane Cultist\": item 0: Nothing -> 1: Franklin badge"},
        {"a list field without a row",
         1415144 + 88,
         {254},
         "enemies 1 \"Insane Cultist\": item 0: Nothing -> 254"},
        {"a text address",
         1397249 + 39 * 1 + 35,
         {0x0A, 0x00, 0xC5},
         "items 1 \"Franklin badge\": help_text 000000 -> C5000A"},
        {"a byte no form shows", 1415144 + 26, {7}, "enemies 1 \"Insane Cultist\": byte_26 0 -> 7"},
        {"a store slot",
         1407162 + 7 * 64 + 2,
         {2},
         "stores 65 \"Dr. Andonut's Caveman Store\": slot_3 0: Nothing -> 2: Teddy bear"},
        {"a PSI name", 1412987 + 6, {0x71}, "psi 1 \"RockinA\": name Rockin -> RockinA"},
    };
    // Both images are built afresh for every case, so a change made by one case cannot add a line
    // to the next one's output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage reference;
        TestImage image;
        fillNames(reference);
        fillNames(image);
        // The change goes into the image only, after the names. Where it hits the name itself, the
        // quoted heading follows the image: the PSI case is headed "RockinA" although the
        // reference still says "Rockin". In the item case the changed byte is the space of "Teddy
        // bear", and a code with no letter is shown as [90].
        image.put(RomPosition(c.position), c.bytes);
        const DiffRun run = runDiff(reference, image);
        EXPECT_EQ(run.status, cli::kExitDiffers);
        // The whole output is compared, not searched, so an extra line or a second changed field
        // would fail the case as well.
        EXPECT_EQ(run.out, c.line + "\n");
    }
}

TEST(Diff, LinesComeInTableThenRecordThenFieldOrder)
{
    TestImage reference;
    TestImage image;
    fillNames(reference);
    fillNames(image);
    // The changes are written in the reverse of the order expected in the output, so the lines can
    // come out right only if diff orders them itself. PSI 4 is at 25 * 3 because the table starts
    // with number 1.
    image.put(RomPosition(1412987 + 25 * 3), TestImage::gameCodes("Zap")); // psi 4
    image.put(RomPosition(1415144 + 94 + 33), {5});                        // enemy 2 hp
    image.put(RomPosition(1415144 + 41), {9});                             // enemy 1 money
    image.put(RomPosition(1415144 + 33), {1});                             // enemy 1 hp
    image.put(RomPosition(1397249 + 39 * 1 + 25), {3});                    // item 1 type
    const DiffRun run = runDiff(reference, image);
    // Within enemy 1, hp at offset 33 comes before money at 41. PSI 4 has no name in the
    // reference, since fillNames names only the first, which is why two spaces stand before its
    // arrow.
    EXPECT_EQ(run.out, "enemies 1 \"Insane Cultist\": hp 0 -> 1\n"
                       "enemies 1 \"Insane Cultist\": money 0 -> 9\n"
                       "enemies 2 \"Dept. Store Spook\": hp 0 -> 5\n"
                       "items 1 \"Franklin badge\": type 0 -> 3\n"
                       "psi 4 \"Zap\": name  -> Zap\n");
}

TEST(Diff, BytesOutsideTheTablesAreCounted)
{
    TestImage reference;
    TestImage image;
    // Three bytes here, one in item 0 and one past the tables make the five that are counted. The
    // fourth change is a byte of enemy 1's hp, which is reported as a field and must not be
    // counted a second time as a loose byte.
    image.put(RomPosition(600), {1, 2, 3});    // before every table
    image.put(RomPosition(1397249 + 5), {1});  // item 0, which no editor reaches
    image.put(RomPosition(1500000), {1});      // after every table
    image.put(RomPosition(1415144 + 33), {1}); // in the tables: a field, not a byte
    const DiffRun run = runDiff(reference, image);
    EXPECT_EQ(run.status, cli::kExitDiffers);
    EXPECT_EQ(run.out, "enemies 1 \"\": hp 0 -> 1\n5 bytes differ outside the tables\n");

    // One loose byte has a wording of its own, "1 byte differs" and not "1 bytes differ".
    TestImage one;
    one.put(RomPosition(700), {9});
    EXPECT_EQ(runDiff(reference, one).out, "1 byte differs outside the tables\n");
}

TEST(Diff, AHeaderedAndAHeaderlessCopyOfOneImageShowNoDifference)
{
    TestImage headered;
    // Shorter by exactly the 512 bytes of the copier header, so both files hold the same game
    // data. The loop below writes to both through the same positions: a RomPosition counts as if
    // the header were there, whether or not the file has one.
    TestImage headerless(TestImage::Kind::NoCopierHeader, TestImage::kFullSize - 512);
    for (TestImage* image : {&headered, &headerless}) {
        fillNames(*image);
        image->put(RomPosition(1415144 + 33), {0x40, 0x9C});
        image->put(RomPosition(2000), {0x77});
    }
    headered.put(RomPosition(3), {0x55}); // the copier header itself is not the game's
    const DiffRun run = runDiff(headered, headerless);
    EXPECT_EQ(run.status, cli::kExitSame) << run.out;
    EXPECT_EQ(run.out, "");
}

TEST(Diff, RefusedFilesExit2WithTheEditorsMessage)
{
    TestImage good;
    TestImage tooShort(TestImage::Kind::CopierHeader, 1000);
    // runDiff is not used here because the paths are made to fail: one file is too short, the
    // other does not exist.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::diff(good.path(), tooShort.path(), false, out, err), cli::kExitRefused);
    EXPECT_EQ(err.str(), "Could not open " + tooShort.path() +
                             ": it is too short for an EarthBound image. It has 1000 bytes; the "
                             "editors need at least 1436763.\n");
    // A second error stream, so that the next message can be compared whole. The output stream is
    // shared on purpose: one check at the end shows that neither refusal printed a result.
    std::ostringstream err2;
    EXPECT_EQ(cli::diff(good.path() + ".gone", good.path(), false, out, err2), cli::kExitRefused);
    EXPECT_EQ(err2.str(), "Could not open " + good.path() + ".gone: No such file or directory.\n");
    EXPECT_EQ(out.str(), "");
}

TEST(Diff, JsonHoldsTheSameAsTheText)
{
    TestImage reference;
    TestImage image;
    fillNames(reference);
    fillNames(image);
    image.put(RomPosition(1415144 + 33), {0x2C, 0x01}); // hp 300
    image.put(RomPosition(1415144 + 88), {1});
    image.putName(RomPosition(1415144 + 94 + 1), "Spook");
    image.put(RomPosition(800), {1});
    const DiffRun run = runDiff(reference, image, true);
    EXPECT_EQ(run.status, cli::kExitDiffers);
    const auto document = nlohmann::json::parse(run.out);
    // Four places were changed but three are fields. The byte at position 800 belongs to no table
    // and shows up in other_bytes instead. ASSERT, not EXPECT, because the lines below index into
    // the array.
    ASSERT_EQ(document["changes"].size(), 3u);
    // Numbers as JSON numbers, a list field's value as a number with its label beside it,
    // names as strings.
    const auto& hp = document["changes"][0];
    EXPECT_EQ(hp["field"], "hp");
    EXPECT_EQ(hp["reference"], 0);
    EXPECT_EQ(hp["image"], 300);
    const auto& change = document["changes"][1];
    EXPECT_EQ(change["table"], "enemies");
    EXPECT_EQ(change["number"], 1);
    EXPECT_EQ(change["name"], "Insane Cultist");
    EXPECT_EQ(change["field"], "item");
    // A list field carries its raw value and, beside it, the labelled text that the plain output
    // would show, so a script can compare numbers without taking "1: Franklin badge" apart.
    EXPECT_EQ(change["reference"], 0);
    EXPECT_EQ(change["image"], 1);
    EXPECT_EQ(change["reference_text"], "0: Nothing");
    EXPECT_EQ(change["image_text"], "1: Franklin badge");
    const auto& name = document["changes"][2];
    EXPECT_EQ(name["field"], "name");
    EXPECT_EQ(name["reference"], "Dept. Store Spook");
    EXPECT_EQ(name["image"], "Spook");
    EXPECT_EQ(document["other_bytes"], 1);
}

TEST(CommandLine, HelpAndBadArguments)
{
    // Here args holds the whole command line including the program name, since cli::run is called
    // directly; runCli would put the name in front itself.
    const struct
    {
        std::vector<const char*> args;
        int status;
        const char* inOut; // expected in standard output
        const char* inErr; // expected in standard error
    } cases[] = {
        {{"tervik-cli", "--help"}, 0, "diff", ""},
        {{"tervik-cli", "diff", "--help"}, 0, "Exit status: 0 no difference", ""},
        {{"tervik-cli"}, 2, "", "A subcommand is required"},
        {{"tervik-cli", "diff", "only-one.smc"}, 2, "", "IMAGE is required"},
        {{"tervik-cli", "frobnicate"}, 2, "", "frobnicate"},
        {{"tervik-cli", "diff", "--bogus", "a", "b"}, 2, "", "--bogus"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::run(static_cast<int>(c.args.size()), c.args.data(), out, err);
        EXPECT_EQ(status, c.status) << c.args.back();
        // The expected texts are looked for as parts of the output, so the rest of the help or of
        // the parser's message can change without touching these cases.
        EXPECT_NE(out.str().find(c.inOut), std::string::npos) << out.str();
        EXPECT_NE(err.str().find(c.inErr), std::string::npos) << err.str();
    }
}

TEST(HistoryCommands, HistoryUndoAndRedoDoWhatTheMenuDoes)
{
    TestImage image;
    fillNames(image);
    {
        // The inner block matters: the image has to be closed again before any command runs,
        // because a file that is open is locked, as the end of this test shows. The history is
        // handed over as a bare pointer and so must outlive the commit that records its step
        // through it.
        auto rom = std::move(RomFile::open(image.path()).file);
        std::vector<std::string> notices;
        auto history = history::ImageHistory::open(*rom, notices);
        rom->setJournal(history.get());
        // The write set names its table and records besides the raw bytes. The history line below
        // puts "Enemies 1 Insane Cultist: hp 0 -> 120" before the reader, though the write itself
        // is just one byte at a position.
        WriteSet set;
        set.table = "enemies";
        set.records = {1};
        set.writes.push_back(PendingWrite{RomPosition(1415144 + 33), {120}});
        ASSERT_TRUE(rom->commit(set).ok());
    }
    // The image path is added last, so the callers list only the command and its options. Standard
    // error is collected but not passed back; these checks go by status, output and the byte in
    // the file.
    const auto run = [&image](std::vector<const char*> args, std::string& out) {
        args.push_back(image.path().c_str());
        std::ostringstream o;
        std::ostringstream e;
        const int status = cli::run(static_cast<int>(args.size()), args.data(), o, e);
        out = o.str();
        return status;
    };
    std::string out;
    EXPECT_EQ(run({"tervik-cli", "history"}, out), 0);
    EXPECT_NE(out.find("  Apply  Enemies 1 Insane Cultist: hp 0 -> 120\n"), std::string::npos)
        << out;
    EXPECT_EQ(run({"tervik-cli", "history", "--json"}, out), 0);
    const auto document = nlohmann::json::parse(out);
    ASSERT_EQ(document["steps"].size(), 1u);
    EXPECT_EQ(document["steps"][0]["changes"][0], "hp 0 -> 120");
    EXPECT_EQ(document["steps"][0]["in_place"], true);

    EXPECT_EQ(run({"tervik-cli", "undo"}, out), 0);
    EXPECT_EQ(out, "Undone: Enemies 1 Insane Cultist, 1 field: hp 120 -> 0\n");
    EXPECT_EQ(image.at(RomPosition(1415144 + 33)), 0);
    EXPECT_EQ(run({"tervik-cli", "undo"}, out), 1); // nothing to undo
    EXPECT_EQ(run({"tervik-cli", "redo"}, out), 0);
    EXPECT_EQ(image.at(RomPosition(1415144 + 33)), 120);
    // The step left 120 here and the byte is now 5, so undo cannot be sure it would put back the
    // right thing. It refuses with 2 and leaves the 5 alone, which sets it apart from the 1 given
    // when there is simply nothing to undo.
    image.put(RomPosition(1415144 + 33), {5});      // another program
    EXPECT_EQ(run({"tervik-cli", "undo"}, out), 2); // refused
    EXPECT_EQ(image.at(RomPosition(1415144 + 33)), 5);

    // An image open in the editor is locked: refused with its message.
    auto held = std::move(RomFile::open(image.path()).file);
    EXPECT_EQ(run({"tervik-cli", "undo"}, out), 2);
}

TEST(TableCommands, ExportImportDryRunAndUndo)
{
    TestImage image;
    fillNames(image);
    const std::string csv = image.folder() + "/enemies.csv";
    // Unlike the helper of the test before, this one hands back the error text too and expects the
    // complete command line, because the image path stands in the middle of these commands.
    const auto run = [](std::vector<const char*> args, std::string& out, std::string& err) {
        std::ostringstream o;
        std::ostringstream e;
        const int status = cli::run(static_cast<int>(args.size()), args.data(), o, e);
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out;
    std::string err;
    ASSERT_EQ(run({"tervik-cli", "export", image.path().c_str(), "--table", "enemies", "--output",
                   csv.c_str()},
                  out, err),
              0)
        << err;
    // Imported unchanged: nothing written, no step.
    EXPECT_EQ(run({"tervik-cli", "import", image.path().c_str(), csv.c_str()}, out, err), 0);
    EXPECT_EQ(out, "No change: the image holds these values already.\n");
    // A step that changes nothing must not even create the history file, or a later undo would
    // find an empty step to take back.
    EXPECT_FALSE(std::filesystem::exists(image.path() + ".tervik-history"));
    // CSV needs a table.
    EXPECT_EQ(run({"tervik-cli", "export", image.path().c_str(), "--format", "csv"}, out, err), 2);

    // Taken before the first real import. Everything that must not write, or must be taken back,
    // is measured against it: the dry run, the undo and the refused cell.
    const std::vector<Byte> before = image.bytes();
    {
        std::ofstream edit(csv, std::ios::binary | std::ios::trunc);
        // The columns stand in another order than the fields and most fields are left out; the
        // header row alone says what is imported. Enemy 1's name equals the one in the image, so
        // it is no change, and the total is three fields in two records: one hp, then a name and
        // an hp.
        edit << "number,hp,name\n1,120,Insane Cultist\n2,7,Spook\n";
    }
    EXPECT_EQ(
        run({"tervik-cli", "import", image.path().c_str(), csv.c_str(), "--dry-run"}, out, err), 0);
    // The lines follow the field order of the table, name before hp, not the column order of the
    // file. The heading already carries the new name, "Spook", as a diff of the finished import
    // would.
    EXPECT_EQ(out, "enemies 1 \"Insane Cultist\": hp 0 -> 120\n"
                   "enemies 2 \"Spook\": name Dept. Store Spook -> Spook\n"
                   "enemies 2 \"Spook\": hp 0 -> 7\n"
                   "Dry run: 3 fields in 2 records changed. Nothing was written.\n");
    EXPECT_EQ(image.bytes(), before);
    EXPECT_EQ(run({"tervik-cli", "import", image.path().c_str(), csv.c_str()}, out, err), 0);
    EXPECT_EQ(out, "Imported: 3 fields in 2 records changed.\n");
    EXPECT_NE(image.bytes(), before);
    // One undo takes the whole import back.
    EXPECT_EQ(run({"tervik-cli", "undo", image.path().c_str()}, out, err), 0);
    EXPECT_EQ(image.bytes(), before);

    // A refused cell: exit 2, the refusal on standard error, nothing written.
    {
        std::ofstream edit(csv, std::ios::binary | std::ios::trunc);
        edit << "number,hp\n1,70000\n";
    }
    EXPECT_EQ(run({"tervik-cli", "import", image.path().c_str(), csv.c_str()}, out, err), 2);
    EXPECT_NE(err.find("enemies line 2 (number 1) hp: \"70000\" is not a whole number from 0 to "
                       "65535"),
              std::string::npos)
        << err;
    EXPECT_EQ(image.bytes(), before);
}

namespace {

// Every enemy's HP, as a CSV file an import takes.
std::string hpFile(const TestImage& image, int hp)
{
    // The value is part of the file name, so files for different values can lie side by side in
    // the image's folder, as the tests that import twice need.
    const std::string path = image.folder() + "/hp" + std::to_string(hp) + ".csv";
    std::ofstream out(path, std::ios::binary);
    // Enemy e gets hp + e, so each record has a value of its own: with 1000, enemy 1 gets 1001 and
    // enemy 230 gets 1230. A record written to the wrong place would show. The stream closes when
    // the function returns, so the file is complete for the caller.
    out << "number,hp\n";
    for (int e = 1; e <= 230; ++e)
        out << e << "," << hp + e << "\n";
    return path;
}

} // namespace

// An import killed after 104 of its 230 records: every other command refuses the image and says
// to recover it; the history lists the step with its state; recover finishes or rolls it back.
TEST(HistoryCommands, AnInterruptedImportIsRecoveredBeforeAnythingElse)
{
    // Both ways out of the same torn state are tried, each from a fresh image, since a recovery
    // cannot be repeated on one that is already whole.
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "--finish" : "--roll-back");
        TestImage image;
        fillNames(image);
        TestImage reference;
        const std::string path = image.path();
        const std::string csv = hpFile(image, 1000);
        const std::vector<Byte> original = image.bytes();
        // A complete import goes first, so rolling back has to return to the state just before the
        // interrupted one and not to the original bytes. The string hpFile returns is a temporary,
        // but it lives until the end of this whole expression, and so does the pointer into it.
        ASSERT_EQ(runCli({"import", path.c_str(), hpFile(image, 50).c_str()}).status, 0);
        const std::vector<Byte> before = image.bytes();
        // The stop ends the process in the middle of writing, so the import runs in a child. The
        // stop point is set there too, which leaves the parent's own later commands unaffected.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each record's hp is one span, so stopping after the 104th gives the "104 of 230
            // records" the messages below name. The _exit(0) after the import is reached only if
            // the stop did not happen, and it skips destructors, so the child does not tear down
            // what the parent still uses.
            history::setStopPoint(history::StopPoint::AfterSpanWrite, 104);
            (void)runCli({"import", path.c_str(), csv.c_str()});
            ::_exit(0);
        }
        int stopped = 0;
        ASSERT_EQ(::waitpid(child, &stopped, 0), child);
        // This tells a real stop from an import that ran through to the child's own exit with 0.
        // Without it the rest of the test could be working on an image that was never torn.
        ASSERT_EQ(WEXITSTATUS(stopped), history::kStopExitCode);
        const std::vector<Byte> torn = image.bytes();
        ASSERT_NE(torn, before);

        // Two kinds of refusal in one list. The writing commands, even as a dry run, are refused
        // because of the interrupted step; the two recover calls are refused because exactly one
        // of --finish and --roll-back has to be given.
        const std::vector<std::vector<const char*>> refused = {
            {"import", path.c_str(), csv.c_str()},
            {"import", path.c_str(), csv.c_str(), "--dry-run"},
            {"undo", path.c_str()},
            {"redo", path.c_str()},
            {"recover", path.c_str()}, // neither --finish nor --roll-back
            {"recover", path.c_str(), "--finish", "--roll-back"},
        };
        for (const auto& args : refused) {
            SCOPED_TRACE(args[0]);
            const Ran ran = runCli(args);
            EXPECT_EQ(ran.status, 2) << ran.out << ran.err;
            EXPECT_EQ(ran.out, "");
            // The recover calls fail on their options, so the message about the interruption and
            // the hint to run recover are not looked for there.
            if (std::string(args[0]) != "recover") {
                EXPECT_NE(ran.err.find("was interrupted: 104 of 230 records were written"),
                          std::string::npos)
                    << ran.err;
                EXPECT_NE(ran.err.find("tervik-cli recover " + path + " --finish"),
                          std::string::npos)
                    << ran.err;
            }
            EXPECT_EQ(image.bytes(), torn);
        }
        // Commands that only read run on the image as it stands, and say it.
        tervik::testing::TemporaryFolder pictures;
        // The picture goes into a folder of its own, apart from the image and its history file.
        const std::string picture = pictures.path() + "/map.png";
        for (const auto& args : std::vector<std::vector<const char*>>{
                 {"export", path.c_str(), "--table", "enemies"},
                 {"diff", reference.path().c_str(), path.c_str()},
                 {"info", path.c_str()},
                 {"map", path.c_str(), "--output", picture.c_str()},
                 {"refs", path.c_str(), "enemies", "1"},
                 {"encounters", path.c_str(), "--enemy", "7"}}) {
            SCOPED_TRACE(args[0]);
            const Ran ran = runCli(args);
            // Not compared with 0, because diff rightly gives 1 here: the torn image differs from
            // the untouched reference. What matters is that none of them refuses, and that each
            // one says on standard error that the image is incomplete.
            EXPECT_NE(ran.status, 2) << ran.err;
            EXPECT_NE(ran.err.find("was interrupted: 104 of 230 records were written"),
                      std::string::npos)
                << ran.err;
            EXPECT_EQ(image.bytes(), torn);
        }
        // The history is the one place that lists the step with its state on standard output; the
        // hint to recover still goes to standard error.
        const Ran listed = runCli({"history", path.c_str()});
        EXPECT_EQ(listed.status, 0);
        EXPECT_NE(listed.out.find("(interrupted: 104 of 230 records written)"), std::string::npos)
            << listed.out;
        EXPECT_NE(listed.err.find("recover"), std::string::npos);

        // Finishing has 126 records left to write, 230 less the 104 already there. Rolling back
        // has those 104 to restore.
        const Ran recovered =
            runCli({"recover", path.c_str(), finish ? "--finish" : "--roll-back"});
        EXPECT_EQ(recovered.status, 0) << recovered.err;
        EXPECT_EQ(recovered.err, "");
        EXPECT_NE(recovered.out.find(finish ? "Finished: Enemies" : "Rolled back: Enemies"),
                  std::string::npos)
            << recovered.out;
        // Once recovered, the interruption is gone for good: asking again is status 1, nothing to
        // do, and not a refusal.
        const Ran again = runCli({"recover", path.c_str(), "--finish"});
        EXPECT_EQ(again.status, 1);
        EXPECT_EQ(again.out, "Nothing to recover: no step was interrupted.\n");
        if (finish) {
            // at() reads one byte, so only the low byte of the word is compared: 1001 is 0x3E9 and
            // gives 0xE9, 1230 is 0x4CE and gives 0xCE. Enemies 1 and 230 are the first and last
            // records of the file.
            EXPECT_EQ(image.at(RomPosition(1415144 + 33)), (1000 + 1) & 0xFF);
            EXPECT_EQ(image.at(RomPosition(1415144 + 94 * 229 + 33)), (1000 + 230) & 0xFF);
        } else {
            EXPECT_EQ(image.bytes(), before);
        }
        // Recovered: the commands work again, and every step undoes in turn.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(runCli({"undo", path.c_str()}).status, 0) << i;
        // Two imports were started, yet three undos succeed before this one finds nothing left:
        // the recovery adds a step to the history. Undoing all of them must lead back past both
        // imports to the original bytes.
        EXPECT_EQ(runCli({"undo", path.c_str()}).status, 1);
        EXPECT_EQ(image.bytes(), original);
    }
}

// A history that cannot be written: a writing command refuses with exit 2 and names the way
// round; with --no-history it writes, and no step is recorded.
TEST(HistoryCommands, WritingWithoutAHistoryIsRefusedUnlessAskedFor)
{
    TestImage image;
    const std::string path = image.path();
    const std::string history = path + ".tervik-history";
    // This import creates the history file whose rights are taken away next. It also gives the
    // undo below a step to take back; without one, undo would end with 1 before it ever had to
    // write.
    ASSERT_EQ(runCli({"import", path.c_str(), hpFile(image, 5).c_str()}).status, 0);
    const std::string csv = hpFile(image, 9);
    std::filesystem::permissions(history, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
    // Root writes read-only files: the commands run as another user then.
    std::filesystem::permissions(image.folder(), std::filesystem::perms::all);
    // The image and its folder stay writable for every user, so the history file is the one thing
    // that can stop a command, and the refusal can be put down to it alone.
    std::filesystem::permissions(path, std::filesystem::perms::all);
    // What the child collects in memory is lost to the parent when it exits, so its two streams
    // come back through this file. The status comes back as the exit code.
    const std::string report = image.folder() + "/report.txt";
    const auto asUser = [&](std::vector<const char*> args) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group is changed before the user, because a process that has given up root may
            // no longer change its group. Rights given up cannot be had back, which is why this
            // happens in a child. Status 99 is none that the commands here are expected to give,
            // so a failed switch is not mistaken for a refusal.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
            const Ran ran = runCli(args);
            // The stream is a temporary and is closed at the end of this line. It has to be,
            // because _exit flushes no buffers and a stream still open would leave the report
            // short.
            std::ofstream(report, std::ios::trunc) << ran.out << "\n--\n" << ran.err;
            ::_exit(ran.status);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit status; -1 keeps that from looking like one of the
        // expected results.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const auto said = [&report] {
        std::ifstream in(report);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::vector<Byte> before = image.bytes();
    // The size is enough to show that --no-history recorded nothing, since a recorded step would
    // make the file longer.
    const auto historyBefore = std::filesystem::file_size(history);
    for (const char* command : {"import", "undo"}) {
        SCOPED_TRACE(command);
        std::vector<const char*> args = {command, path.c_str()};
        if (std::string(command) == "import")
            args.push_back(csv.c_str());
        EXPECT_EQ(asUser(args), 2);
        EXPECT_NE(said().find("the history " + history +
                              " cannot be written: Permission denied; --no-history writes "
                              "without it"),
                  std::string::npos)
            << said();
        EXPECT_EQ(image.bytes(), before);
    }
    // The same import that was just refused, with one option more: the image changes this time and
    // the history file does not.
    std::vector<const char*> args = {"import", path.c_str(), csv.c_str(), "--no-history"};
    EXPECT_EQ(asUser(args), 0) << said();
    EXPECT_NE(image.bytes(), before);
    EXPECT_EQ(std::filesystem::file_size(history), historyBefore);
    // Reading commands are not refused.
    args = {"history", path.c_str()};
    EXPECT_EQ(asUser(args), 0) << said();
}

// A file too short for a table: naming it is refused with the length it needs, every table
// leaves it out and says so, and two exports of the same file are the same.
TEST(TableCommands, ATablePastTheEndIsRefusedNotMadeUp)
{
    // The position just after a table's last record. Comparing ends and not starts finds the table
    // that reaches furthest into the file.
    const auto endOf = [](const tables::TableDescription* t) {
        return t->recordPosition(t->lastNumber()) + t->recordSize;
    };
    // The list holds pointers to the tables, so the first star goes from the iterator to the
    // pointer and the second from there to the table itself.
    const tables::TableDescription& far =
        **std::max_element(tables::allTables().begin(), tables::allTables().end(),
                           [&](const auto* a, const auto* b) { return endOf(a) < endOf(b); });
    // Positions count from 1 and the game's data starts at 513, after the 512 header bytes. The
    // file therefore ends exactly before the table's first byte: for a table starting at position
    // 1513 it would be 512 + 1000 = 1512 bytes long.
    TestImage image(
        TestImage::Kind::CopierHeader,
        static_cast<std::size_t>(512 + (far.recordPosition(far.firstNumber) - RomPosition(513))));
    const std::string path = image.path();
    const Ran named = runCli({"export", path.c_str(), "--table", far.key.c_str()});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.out, "");
    EXPECT_NE(named.err.find(far.title + " lies past the end of " + path +
                             ": the file must be at least "),
              std::string::npos)
        << named.err;
    // Asking for everything is no reason to refuse. The tables that fit are exported with status
    // 0, the one that does not is missing from the JSON, and standard error says which it was.
    const Ran all = runCli({"export", path.c_str()});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.err.find("left out: " + far.title + " lies past the end"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(all.out)["tables"].count(far.key), 0u);
    // If values for the absent table were made up from whatever lies past the end of the data, two
    // runs could differ; comparing them whole would show it.
    EXPECT_EQ(runCli({"export", path.c_str()}).out, all.out);
    const std::string csv = image.folder() + "/far.csv";
    // The file is built from the table's own description, its first field and first number,
    // because which table reaches furthest is found at run time.
    std::ofstream(csv) << "number," << far.fields.front().key << "\n" << far.firstNumber << ",1\n";
    // --force: a file of this size is refused before anything else without it.
    const Ran imported =
        runCli({"import", path.c_str(), csv.c_str(), "--table", far.key.c_str(), "--force"});
    EXPECT_EQ(imported.status, 2);
    EXPECT_NE(imported.err.find(far.title + " lies past the end of"), std::string::npos)
        << imported.err;
}

TEST(HistoryCommands, SummariesSayWhatAndHowMuch)
{
    TestImage image;
    fillNames(image);
    const std::string path = image.path();
    // No steps yet: said so.
    const Ran empty = runCli({"history", path.c_str()});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "No steps: nothing was written to " + path + " with a history yet.\n");
    // Undo of a 230-record import: one line, ten fields, then how many more.
    ASSERT_EQ(runCli({"import", path.c_str(), hpFile(image, 7).c_str()}).status, 0);
    // hpFile with 7 gave enemy 1 an hp of 8, enemy 2 of 9 and enemy 10 of 17, and those are the
    // old values of the undo. Ten are written out and 220 counted, which makes the 230 fields; the
    // single line break shows that nothing was wrapped.
    const Ran undone = runCli({"undo", path.c_str()});
    EXPECT_EQ(undone.status, 0);
    EXPECT_EQ(std::count(undone.out.begin(), undone.out.end(), '\n'), 1);
    EXPECT_NE(undone.out.find(", 230 fields: 1 hp 8 -> 0; 2 hp 9 -> 0;"), std::string::npos)
        << undone.out;
    EXPECT_NE(undone.out.find("10 hp 17 -> 0 and 220 more\n"), std::string::npos) << undone.out;
    EXPECT_EQ(undone.err, "");
    // A step over two tables lists its changes, table by table.
    const std::string json = image.folder() + "/two.json";
    std::ofstream(json) << R"({"tables": {"enemies": [{"number": 1, "hp": 5}],)"
                        << R"( "items": [{"number": 2, "cost": 9}]}})";
    ASSERT_EQ(runCli({"import", path.c_str(), json.c_str()}).status, 0);
    const Ran listed = runCli({"history", path.c_str(), "--json"});
    EXPECT_EQ(listed.status, 0);
    const auto steps = nlohmann::json::parse(listed.out)["steps"];
    // Three commands have written so far, the import, its undo and the import of two tables, and
    // three steps are listed. The newest comes first, so the step over two tables is at index 0.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0]["record_names"], "2 records in 2 tables");
    EXPECT_EQ(steps[0]["changes"],
              nlohmann::json::array({"enemies 1 hp 0 -> 5", "items 2 cost 0 -> 9"}));
    const Ran text = runCli({"history", path.c_str()});
    EXPECT_NE(text.out.find("Import  2 records in 2 tables: enemies 1 hp 0 -> 5; items 2 cost "
                            "0 -> 9\n"),
              std::string::npos)
        << text.out;
}

// Every command in each of its cases: the exit status, and which stream says what (results on
// standard output, refusals on standard error, never both empty, never a refusal on standard
// output). The steps run in order on one image.
TEST(CommandLine, EveryCommandsExitStatusAndStreams)
{
    TestImage image;
    // An equal twin of the image that no command here writes to. It is the reference that makes
    // diff give 0 before the import and 1 after it.
    TestImage same;
    fillNames(image);
    fillNames(same);
    const std::string path = image.path();
    const std::string other = same.path();
    const std::string good = image.folder() + "/good.csv";
    const std::string bad = image.folder() + "/bad.csv";
    std::ofstream(good) << "number,hp\n1,120\n";
    std::ofstream(bad) << "number,hp\n1,70000\n";
    const std::string out = image.folder() + "/out.json";
    enum Stream
    {
        Neither, // both empty
        Out,     // standard output only
        Err,     // standard error only
    };
    // The rows depend on each other. Undo and redo give 1 while nothing has been written and 0
    // once the import is in. The second import of good.csv finds its values already there and
    // still gives 0. The undo after the two fix-checksum runs takes back the first of them, since
    // the second had nothing to change.
    const struct
    {
        std::vector<std::string> args;
        int status;
        Stream says;
    } steps[] = {
        {{"--version"}, 0, Out},
        {{"--help"}, 0, Out},
        {{"frobnicate"}, 2, Err},
        {{"tables"}, 0, Out},
        {{"diff", other, path}, 0, Neither},
        {{"diff", other, path + ".gone"}, 2, Err},
        {{"history", path}, 0, Out},
        {{"undo", path}, 1, Out},
        {{"redo", path}, 1, Out},
        {{"recover", path, "--finish"}, 1, Out},
        {{"recover", path}, 2, Err},
        {{"export", path, "--table", "enemies", "--format", "csv"}, 0, Out},
        {{"export", path, "--output", out}, 0, Neither},
        {{"export", path, "--table", "monsters"}, 2, Err},
        {{"export", path, "--format", "csv"}, 2, Err},
        {{"import", path, bad}, 2, Err},
        {{"import", path, good, "--dry-run"}, 0, Out},
        {{"import", path, good}, 0, Out},
        {{"import", path, good}, 0, Out}, // no change
        {{"diff", other, path}, 1, Out},
        {{"diff", other, path, "--json"}, 1, Out},
        {{"history", path, "--json"}, 0, Out},
        {{"undo", path}, 0, Out},
        {{"redo", path}, 0, Out},
        {{"undo", path + ".gone"}, 2, Err},
        {{"import", path, image.folder() + "/none.csv"}, 2, Err},
        {{"info", path}, 0, Out},
        {{"info", path, "--json"}, 0, Out},
        {{"info", path + ".gone"}, 2, Err},
        {{"fix-checksum", path}, 0, Out}, // a zero-filled image: its pair does not add up
        {{"fix-checksum", path}, 0, Out}, // right already
        {{"undo", path}, 0, Out},         // the fix was one step
        {{"fix-checksum", path + ".gone"}, 2, Err},
    };
    for (const auto& step : steps) {
        std::string line;
        std::vector<const char*> args;
        for (const std::string& a : step.args) {
            // The pointers refer to the strings in the table of steps, which outlives the call.
            args.push_back(a.c_str());
            line += " " + a;
        }
        SCOPED_TRACE("tervik-cli" + line);
        const Ran ran = runCli(args);
        EXPECT_EQ(ran.status, step.status) << ran.out << ran.err;
        // Both streams are checked in every row: empty() has to be true exactly when the row names
        // another stream. A refusal therefore fails the test if it prints anything on standard
        // output, and a result fails it if anything lands on standard error.
        EXPECT_EQ(ran.out.empty(), step.says != Out) << ran.out;
        EXPECT_EQ(ran.err.empty(), step.says != Err) << ran.err;
    }
}

// Patches from the command line: made, applied in place as one step, refused whole when they do
// not fit, with and without the copier header on either side.
TEST(PatchCommands, CreateApplyAndEveryRefusal)
{
    TestImage clean;
    fillNames(clean);
    // A copy of the clean image with two changes, one in a table and one outside, so a preview has
    // to report both a field and a loose byte. The word {0x2C, 0x01} is 300.
    TestImage hack(clean.bytes());
    hack.put(RomPosition(1415144 + 33), {0x2C, 0x01}); // enemy 1's HP
    hack.put(RomPosition(513 + 0x200000), {9});        // a byte outside the tables
    const std::string folder = clean.folder();
    const std::string bps = folder + "/hack.bps";
    const std::string ips = folder + "/hack.ips";
    const std::string cleanPath = clean.path();
    const std::string hackPath = hack.path();
    ASSERT_EQ(runCli({"patch", "create", "--clean", cleanPath.c_str(), hackPath.c_str(), "--output",
                      bps.c_str()})
                  .status,
              0);
    ASSERT_EQ(runCli({"patch", "create", "--clean", cleanPath.c_str(), hackPath.c_str(), "--output",
                      ips.c_str()})
                  .status,
              0);
    // The same file on both sides, and an existing output, are refused.
    EXPECT_EQ(runCli({"patch", "create", "--clean", cleanPath.c_str(), cleanPath.c_str(),
                      "--output", (folder + "/same.bps").c_str()})
                  .status,
              2);
    EXPECT_EQ(runCli({"patch", "create", "--clean", cleanPath.c_str(), hackPath.c_str(), "--output",
                      bps.c_str()})
                  .status,
              2);

    for (const std::string& patchPath : {bps, ips}) {
        SCOPED_TRACE(patchPath);
        // The patches were made once, from files with the copier header. Applying them to files
        // without it shows that they describe the game's data and not places in one kind of file.
        for (const bool headerless : {false, true}) {
            SCOPED_TRACE(headerless ? "no copier header" : "copier header");
            std::vector<Byte> start = clean.bytes();
            std::vector<Byte> wanted = hack.bytes();
            if (headerless) {
                // Start and wanted result lose the same 512 bytes, so the expected bytes are still
                // those of the changed image, only without the header.
                start.erase(start.begin(), start.begin() + 512);
                wanted.erase(wanted.begin(), wanted.begin() + 512);
            }
            TestImage image(start);
            const std::string path = image.path();
            const Ran dry =
                runCli({"patch", "apply", patchPath.c_str(), path.c_str(), "--dry-run"});
            EXPECT_EQ(dry.status, 0) << dry.err;
            EXPECT_NE(dry.out.find("enemies 1 \"Insane Cultist\": hp 0 -> 300"), std::string::npos)
                << dry.out;
            EXPECT_NE(dry.out.find("1 byte differs outside the tables"), std::string::npos);
            EXPECT_TRUE(image.bytes() == start);
            const Ran applied = runCli({"patch", "apply", patchPath.c_str(), path.c_str()});
            EXPECT_EQ(applied.status, 0) << applied.err;
            EXPECT_TRUE(image.bytes() == wanted);
            // A BPS patch carries checksums of the file it starts from and of the result, so a
            // second run can recognise its own result and stop with 1. An IPS patch has no such
            // checksums, and the repeat is not tried with it.
            if (patchPath == bps) {
                const Ran twice = runCli({"patch", "apply", patchPath.c_str(), path.c_str()});
                EXPECT_EQ(twice.status, 1);
                EXPECT_NE(twice.out.find("applied already"), std::string::npos);
            }
            EXPECT_TRUE(image.bytes() == wanted);
            // A single undo is enough, although the BPS was run twice: the second run wrote
            // nothing and so left no step behind.
            EXPECT_EQ(runCli({"undo", path.c_str()}).status, 0); // one step
            EXPECT_TRUE(image.bytes() == start);
        }
    }

    // Refusals write nothing.
    TestImage other(clean.bytes());
    // One changed byte gives this image another checksum than the base the BPS patch names. The
    // same image then serves the other refusals, so one comparison at the end covers all three.
    other.put(RomPosition(1415144 + 35), {1}); // another base
    const std::vector<Byte> otherBefore = other.bytes();
    const Ran wrongBase = runCli({"patch", "apply", bps.c_str(), other.path().c_str()});
    EXPECT_EQ(wrongBase.status, 2);
    EXPECT_NE(wrongBase.err.find("was made for a base with CRC-32"), std::string::npos)
        << wrongBase.err;
    std::vector<Byte> cut;
    {
        std::ifstream in(bps, std::ios::binary);
        cut.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A BPS file ends with its checksums, twelve bytes in all, so losing the last five leaves a
    // patch that cannot be checked and must not be applied.
    cut.resize(cut.size() - 5);
    const std::string cutPath = folder + "/cut.bps";
    std::ofstream(cutPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    EXPECT_EQ(runCli({"patch", "apply", cutPath.c_str(), other.path().c_str()}).status, 2);
    std::ofstream(folder + "/nothing.bps") << "not a patch at all";
    EXPECT_EQ(
        runCli({"patch", "apply", (folder + "/nothing.bps").c_str(), other.path().c_str()}).status,
        2);
    // Neither the image nor its folder shows a trace of the refused runs: the bytes are the same
    // and no history file was begun.
    EXPECT_TRUE(other.bytes() == otherBefore);
    EXPECT_FALSE(std::filesystem::exists(other.path() + ".tervik-history"));

    // Into a new file: never over an existing one without --force.
    const std::string output = folder + "/result.smc";
    // With --output the clean image is the source and the result goes to another file. The same
    // command a second time meets the file it has just made and is refused.
    EXPECT_EQ(runCli({"patch", "apply", bps.c_str(), cleanPath.c_str(), "--output", output.c_str()})
                  .status,
              0);
    EXPECT_EQ(runCli({"patch", "apply", bps.c_str(), cleanPath.c_str(), "--output", output.c_str()})
                  .status,
              2);
    {
        std::ifstream in(output, std::ios::binary);
        const std::vector<Byte> written((std::istreambuf_iterator<char>(in)), {});
        // Compared with the header included: the written file has the same kind of start as the
        // image it was made from.
        EXPECT_TRUE(written == hack.bytes());
    }
    const Ran info = runCli({"patch", "info", bps.c_str(), "--clean", cleanPath.c_str()});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Format: BPS"), std::string::npos);
    EXPECT_NE(info.out.find("hp 0 -> 300"), std::string::npos) << info.out;

    // A BPS made against the whole headered files is recognised by its base CRC and applied.
    const std::vector<Byte> whole = patch::createBps(clean.bytes(), hack.bytes(), "");
    const std::string wholePath = folder + "/whole.bps";
    std::ofstream(wholePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()),
               static_cast<std::streamsize>(whole.size()));
    TestImage headered(clean.bytes());
    const Ran noted = runCli({"patch", "apply", wholePath.c_str(), headered.path().c_str()});
    EXPECT_EQ(noted.status, 0) << noted.err;
    // The patch's base checksum fits the file with its header, not the game's data alone, which is
    // how the run can tell. It applies the patch and says so on standard error, leaving standard
    // output for the result.
    EXPECT_NE(noted.err.find("made against a file with the copier header"), std::string::npos);
    EXPECT_TRUE(headered.bytes() == hack.bytes());

    // An .ebp made against the whole headered files: its title shown, applied with
    // --headered-patch.
    std::string error;
    std::vector<Byte> ebp = patch::createIps(clean.bytes(), hack.bytes(), error);
    const std::string json = R"({"title": "Tougher Cultist", "author": "a tester"})";
    // An .ebp is an IPS patch with a JSON text after its end, so appending the text is all it
    // takes to make one.
    ebp.insert(ebp.end(), json.begin(), json.end());
    const std::string ebpPath = folder + "/hack.ebp";
    std::ofstream(ebpPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(ebp.data()), static_cast<std::streamsize>(ebp.size()));
    TestImage forEbp(clean.bytes());
    // An IPS patch names no base, so nothing in it tells that its offsets count the copier header.
    // The option has to say so, where the BPS above was recognised by itself.
    const Ran ebpRun =
        runCli({"patch", "apply", ebpPath.c_str(), forEbp.path().c_str(), "--headered-patch"});
    EXPECT_EQ(ebpRun.status, 0) << ebpRun.err;
    EXPECT_NE(ebpRun.out.find("Title: Tougher Cultist\nAuthor: a tester\n"), std::string::npos)
        << ebpRun.out;
    EXPECT_TRUE(forEbp.bytes() == hack.bytes());
}

// Where an enemy fights, on a built image whose answer is known: enemy 12 twice in battle group
// 7, which encounter group 3 starts 8 in 8 of 12% of the time, on three map cells.
TEST(EncounterCommands, WhereAnEnemyFights)
{
    TestImage image;
    fillNames(image);
    // Turns an offset counted from 0 in the game's data into a position: 512 bytes of header, and
    // counting from 1, make the 513.
    const auto at = [](std::int64_t offset) {
        return RomPosition(static_cast<std::int32_t>(513 + offset));
    };
    // Addresses are stored low byte first with 0xC00000 added: offset 0x10D52D becomes 0xD0D52D
    // and is written as 2D D5 D0 00.
    const auto address = [](std::int64_t offset) {
        const auto a = static_cast<std::uint32_t>(offset + 0xC00000);
        return std::vector<Byte>{static_cast<Byte>(a), static_cast<Byte>(a >> 8),
                                 static_cast<Byte>(a >> 16), static_cast<Byte>(a >> 24)};
    };
    // A member list is a count, then the enemy number as a word, repeated until the end mark 0xFF:
    // two of enemy 12 here. The next line makes battle group 7 point to it; its entries are eight
    // bytes apart.
    image.put(at(0x10D52D), {2, 12, 0, 0xFF});
    image.put(at(0x10C60D + 7 * 8), address(0x10D52D));
    // The 12 is the rate of list A in percent. The 8 is the weight and {7, 0} the battle group as
    // a word, which gives the "battle group 7, 8 in 8 of 12%" expected below. The address of
    // encounter group 3 is then pointed here; those entries are four bytes apart.
    image.put(at(0x10BBAC), {0, 0, 12, 0, 8, 7, 0});
    image.put(at(0x10B880 + 3 * 4), address(0x10BBAC));
    // The map is stored row by row, 128 cells to a row and two bytes to a cell. Cell 128 * 10 + 3
    // is therefore column 3 of row 10, printed as 3,10.
    for (const int cell : {0, 5, 128 * 10 + 3})
        image.put(at(0x101880 + 2 * cell), {3, 0});
    const Ran ran = runCli({"encounters", image.path().c_str(), "--enemy", "12"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("battle group 007: 2 x enemy 12\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("encounter group 3 list A: battle group 7, 8 in 8 of 12%\n"),
              std::string::npos)
        << ran.out;
    // The cells themselves, as column,row.
    EXPECT_NE(ran.out.find("3 map cells (column,row): 0,0 5,0 3,10\n"), std::string::npos)
        << ran.out;
    const Ran json = runCli({"encounters", image.path().c_str(), "--enemy", "12", "--json"});
    EXPECT_EQ(json.status, 0);
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["map_cells"], 3);
    EXPECT_EQ(document["cells"], nlohmann::json::parse("[[0, 0], [5, 0], [3, 10]]"));
    // Enemy 0 is refused as a number, whereas enemy 13 below is a valid question whose answer is
    // that it fights nowhere, with status 0.
    EXPECT_EQ(runCli({"encounters", image.path().c_str(), "--enemy", "0"}).status, 2);
    // An enemy in no group says so in words.
    const Ran nowhere = runCli({"encounters", image.path().c_str(), "--enemy", "13"});
    EXPECT_EQ(nowhere.status, 0);
    EXPECT_EQ(nowhere.out,
              "Enemy 13 is in no battle group: no encounter starts a battle with it.\n");
}

// tervik-cli map: a valid PNG of 128 x 160 cells, each in its group's colour; with --enemy the
// cells where it appears stand out and the others are dimmed.
TEST(EncounterCommands, TheMapIsAPictureOfItsCells)
{
    tervik::testing::EncounterFixture f;
    tervik::testing::TemporaryFolder folder;
    const std::string plain = folder.path() + "/map.png";
    const Ran ran = runCli({"map", f.image.path().c_str(), "--output", plain.c_str()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const Decoded picture = decodePng(plain);
    ASSERT_TRUE(picture.ok);
    // Without --scale a cell is 4 by 4 pixels, so the picture is 512 by 640.
    EXPECT_EQ(picture.width, 128 * 4);
    EXPECT_EQ(picture.height, 160 * 4);
    struct Cell
    {
        int column, row;
        std::uint16_t group;
    };
    // Two neighbours in the same group, the first and the last cell of the map, and one in group
    // 0. The corner cells would show a picture that is shifted or has its columns and rows
    // swapped.
    for (const Cell c :
         {Cell{10, 20, 1}, Cell{11, 20, 1}, Cell{0, 0, 2}, Cell{127, 159, 3}, Cell{50, 50, 0}}) {
        // Two opposite corners and a point between them, so a cell has to be filled to its edges
        // and not just coloured somewhere.
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{1, 2}})
            EXPECT_EQ(picture.pixel(c.column * 4 + dx, c.row * 4 + dy),
                      encounters::groupColour(c.group))
                << c.column << "," << c.row;
    }
    // Enemy 7 appears at (10, 20) and (11, 20) only.
    const std::string lit = folder.path() + "/crow.png";
    const Ran crow = runCli(
        {"map", f.image.path().c_str(), "--output", lit.c_str(), "--enemy", "7", "--scale", "8"});
    ASSERT_EQ(crow.status, 0) << crow.err;
    EXPECT_NE(crow.out.find("2 cells where enemy 7 can appear"), std::string::npos) << crow.out;
    const Decoded highlighted = decodePng(lit);
    ASSERT_TRUE(highlighted.ok);
    EXPECT_EQ(highlighted.width, 128 * 8);
    // At scale 8 cell (10, 20) starts at pixel (80, 160). Its corner is white and its middle, four
    // pixels further in, keeps the group's colour: an outline marks the cell without hiding which
    // group it is. Cell (0, 0) belongs to group 2, where enemy 7 does not appear, so it is dimmed.
    EXPECT_EQ(highlighted.pixel(10 * 8, 20 * 8), 0xFFFFFFu);
    EXPECT_EQ(highlighted.pixel(10 * 8 + 4, 20 * 8 + 4), encounters::groupColour(1));
    EXPECT_EQ(highlighted.pixel(4, 4), encounters::dimmed(encounters::groupColour(2)));
    // Refusals, each with exit 2 and nothing written.
    const std::string refused = folder.path() + "/refused.png";
    // In turn: an output file that exists already, an enemy past the last one, 230, a scale of
    // nothing, and an image that is not there.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"map", f.image.path().c_str(), "--output", plain.c_str()},
          {"map", f.image.path().c_str(), "--output", refused.c_str(), "--enemy", "231"},
          {"map", f.image.path().c_str(), "--output", refused.c_str(), "--scale", "0"},
          {"map", "no-such.smc", "--output", refused.c_str()}}) {
        const Ran r = runCli(args);
        EXPECT_EQ(r.status, 2) << args[3];
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(refused));
    // The same command as the first refusal, with --force. It succeeds, so that refusal was about
    // the existing file and nothing else.
    EXPECT_EQ(runCli({"map", f.image.path().c_str(), "--output", plain.c_str(), "--force"}).status,
              0);
}

// The encounter data through export, import, diff and the history: an import writes exactly
// the list's bytes as one step, diff names the change, undo puts every byte back.
TEST(EncounterCommands, ImportDiffAndUndoOfTheEncounterData)
{
    tervik::testing::EncounterFixture f;
    tervik::testing::TemporaryFolder folder;
    const std::vector<Byte> original = f.image.bytes();
    // Written to a file of its own from the original bytes, because f.image itself is changed by
    // the import and diff needs both states on disk.
    const TestImage reference(original);
    // Exporting each set and importing it unchanged must leave every byte alone, or the two
    // directions would not agree on how the data is read.
    for (const char* set : {"battle_members", "encounter_groups", "encounter_map"}) {
        const std::string csv = folder.path() + "/" + set + ".csv";
        const Ran exported =
            runCli({"export", f.image.path().c_str(), "--table", set, "--output", csv.c_str()});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const Ran back = runCli({"import", f.image.path().c_str(), csv.c_str()});
        EXPECT_EQ(back.status, 0) << set << ": " << back.err;
        EXPECT_TRUE(f.image.bytes() == original) << set;
    }
    const std::string json = folder.path() + "/members.json";
    std::ofstream(json) << R"({"tables": {"battle_members": [{"group": 1, "members": [)"
                           R"({"count": 3, "enemy": 7}, {"count": 1, "enemy": 5}]}]}})";
    const Ran dry = runCli({"import", f.image.path().c_str(), json.c_str(), "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("battle_members 1 \"3 x Spiteful Crow, Insane Cultist\": members"),
              std::string::npos)
        << dry.out;
    EXPECT_TRUE(f.image.bytes() == original);
    const Ran imported = runCli({"import", f.image.path().c_str(), json.c_str()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("1 change to the encounter data"), std::string::npos)
        << imported.out;
    // The positions of the first seven bytes of group 1's list, the length of the new one: two
    // members of three bytes and the end mark.
    std::vector<std::int32_t> list;
    for (int k = 0; k < 7; ++k)
        list.push_back(tervik::testing::EncounterFixture::at(f.list1 + k).value());
    // The old list begins 2,7,0 1,8,0 3,9,0 and the new one is 3,7,0 1,5,0 and the end mark. They
    // differ at index 0 (2 to 3), at 4 (8 to 5) and at 6 (3 to the mark). The old bytes after the
    // new end mark stay as they were.
    std::vector<std::int32_t> changed = f.image.changedPositions(original, f.image.bytes());
    // Only the bytes of group 1's list that differ: 3 x 7 and 1 x 5 then the end mark.
    EXPECT_EQ(changed, (std::vector<std::int32_t>{list[0], list[4], list[6]}));
    const Ran diffed = runCli({"diff", reference.path().c_str(), f.image.path().c_str()});
    EXPECT_EQ(diffed.status, 1);
    // Enemies without a name in the image are called by number, "enemy 8", and a count of one is
    // left out.
    EXPECT_EQ(diffed.out,
              "battle_members 1 \"3 x Spiteful Crow, Insane Cultist\": members 2 x Spiteful "
              "Crow, enemy 8, 3 x enemy 9, enemy 230 -> 3 x Spiteful Crow, Insane Cultist\n");
    const Ran history = runCli({"history", f.image.path().c_str()});
    EXPECT_NE(history.out.find("Import  Battle Group Members 1: members 2 x Spiteful Crow"),
              std::string::npos)
        << history.out;
    EXPECT_EQ(runCli({"undo", f.image.path().c_str()}).status, 0);
    EXPECT_TRUE(f.image.bytes() == original);
    // A refused import writes nothing.
    std::ofstream(json) << R"({"tables": {"encounter_groups": [{"number": 1, "list_a": [)"
                           R"({"weight": 4, "battle_group": 1}]}]}})";
    const Ran refused = runCli({"import", f.image.path().c_str(), json.c_str()});
    EXPECT_EQ(refused.status, 2);
    // The weights of a list that is used must add up to 8, the number of parts a choice is made
    // from; a single entry of 4 leaves half of them open.
    EXPECT_NE(refused.err.find("add up to 4, not 8"), std::string::npos) << refused.err;
    EXPECT_TRUE(f.image.bytes() == original);
}

// tervik-cli refs and diff --impact on a built image with known links.
TEST(LinkCommands, RefsUnusedAndImpact)
{
    tervik::testing::EncounterFixture f;
    // Sets one field by its key. The whole record is read, changed and written back, so the fields
    // beside it keep their values and the test needs no offsets.
    const auto put = [&f](const char* table, int number, const char* field, std::uint32_t value) {
        const tables::TableDescription& t = *tables::findTable(table);
        std::vector<Byte> record = f.image.bytesAt(t.recordPosition(number), t.recordSize);
        t.field(field).setValue(record, value);
        f.image.put(t.recordPosition(number), record);
    };
    put("enemies", 2, "item", 5);
    put("stores", 4, "slot_2", 5);
    // Copied after the two links are set and before the item's cost is changed, so the diff
    // further down finds the cost and nothing else.
    const TestImage reference(f.image.bytes());
    const Ran refs = runCli({"refs", f.image.path().c_str(), "items", "5"});
    EXPECT_EQ(refs.status, 0) << refs.err;
    // Enemy 2 has no name in this image and stands by its number alone, while the store has one.
    // The text says "slot 2" for people; the JSON below keeps the key, "slot_2".
    EXPECT_EQ(refs.out, "enemies 2: item\nstores 4 Onett Burger Shop: slot 2\n2 uses\n");
    const Ran json = runCli({"refs", f.image.path().c_str(), "items", "5", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["uses"].size(), 2u);
    EXPECT_EQ(document["uses"][1]["table"], "stores");
    EXPECT_EQ(document["uses"][1]["field"], "slot_2");
    const Ran unused = runCli({"refs", f.image.path().c_str(), "--unused", "items"});
    EXPECT_EQ(unused.status, 0);
    // The line break belongs to the searched text: without it "items 5" would also be found in the
    // line of item 50 and fail the check for the wrong reason. Item 5 is used twice, item 6 by
    // nothing.
    EXPECT_EQ(unused.out.find("items 5\n"), std::string::npos);
    EXPECT_NE(unused.out.find("items 6\n"), std::string::npos);
    // An item number it does not accept, a table it does not look up uses for, no target at all,
    // and a missing image.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"refs", f.image.path().c_str(), "items", "254"},
          {"refs", f.image.path().c_str(), "stores", "1"},
          {"refs", f.image.path().c_str()},
          {"refs", "no-such.smc", "items", "5"}}) {
        const Ran r = runCli(args);
        EXPECT_EQ(r.status, 2) << (args.size() > 2 ? args[2] : "");
        EXPECT_FALSE(r.err.empty());
    }
    // diff --impact: after the changed item, the places that use it.
    put("items", 5, "cost", 99);
    // Only item 5 itself differs between the two files. The two places counted are the enemy and
    // the store slot linked to it above, which are equal on both sides and would not show in a
    // plain diff.
    const Ran impact =
        runCli({"diff", reference.path().c_str(), f.image.path().c_str(), "--impact"});
    EXPECT_EQ(impact.status, 1);
    EXPECT_NE(impact.out.find(": cost 0 -> 99\n  used in 2 places\n"), std::string::npos)
        << impact.out;
    const Ran plain = runCli({"diff", reference.path().c_str(), f.image.path().c_str()});
    EXPECT_EQ(plain.out.find("used in"), std::string::npos);
    const Ran impactJson =
        runCli({"diff", reference.path().c_str(), f.image.path().c_str(), "--impact", "--json"});
    EXPECT_EQ(nlohmann::json::parse(impactJson.out)["changes"][0]["used_by"], 2);
}
