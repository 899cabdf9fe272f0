// tervik-cli giving the right answer where it once gave a wrong one: patches made against a
// headered file, the rule that tells whether a patch fits, the words of a step, the records
// nothing uses, read-only commands on an image with an interrupted step, table files of every
// shape, and where an enemy fights.
#include "core/history/image_history.h"
#include "core/patch/patch_formats.h"

#include "cli_run.h"
#include "encounter_fixture.h"
#include "test_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace tervik;
using tervik::testing::EncounterFixture;
using tervik::testing::Ran;
using tervik::testing::runCli;
using tervik::testing::TestImage;

namespace {

constexpr RomPosition kHp{1415144 + 33}; // enemy 1's HP

void writeBytes(const std::string& path, const std::vector<Byte>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<Byte> withoutHeader(std::vector<Byte> file)
{
    file.erase(file.begin(), file.begin() + 512);
    return file;
}

} // namespace

// An IPS made against the whole headered file: --headered-patch moves its offsets back by 512
// whatever the image holds, and what falls in the copier header is left out and said so; without
// the option, applying it to a headered image names the option.
TEST(PatchAnswers, AnIpsMadeAgainstAHeaderedFileLandsWhereItSays)
{
    TestImage clean;
    TestImage hack(clean.bytes());
    hack.put(kHp, {0x2C, 0x01});
    std::vector<Byte> hackWhole = hack.bytes();
    hackWhole[10] = 0x77; // a byte of the copier header the patch was made against
    std::string error;
    const std::vector<Byte> ips = patch::createIps(clean.bytes(), hackWhole, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::string patchPath = clean.folder() + "/headered.ips";
    writeBytes(patchPath, ips);
    for (const bool headerless : {true, false}) {
        SCOPED_TRACE(headerless ? "a headerless image" : "a headered image");
        TestImage image(headerless ? TestImage::Kind::NoCopierHeader
                                   : TestImage::Kind::CopierHeader);
        const std::string path = image.path();
        const Ran ran =
            runCli({"patch", "apply", patchPath.c_str(), path.c_str(), "--headered-patch"});
        ASSERT_EQ(ran.status, cli::kExitSame) << ran.err;
        EXPECT_NE(ran.err.find("moved back by 512; 1 byte of it fell in that copier header and "
                               "were left out"),
                  std::string::npos)
            << ran.err;
        const std::vector<Byte> wanted = headerless ? withoutHeader(hack.bytes()) : hack.bytes();
        EXPECT_TRUE(image.bytes() == wanted);
        EXPECT_EQ(image.at(kHp), 0x2C);
    }
    TestImage headered;
    const std::string path = headered.path();
    const Ran plain = runCli({"patch", "apply", patchPath.c_str(), path.c_str(), "--dry-run"});
    EXPECT_NE(plain.err.find("an IPS carries no check"), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("--headered-patch"), std::string::npos) << plain.err;
}

// patch info --clean goes by the rule patch apply goes by: a BPS made against the whole headered
// file fits and lists its changes; one that fits not still prints what it is, then says so.
TEST(PatchAnswers, InfoAndApplyAgreeOnWhatFits)
{
    TestImage clean;
    TestImage hack(clean.bytes());
    hack.put(kHp, {0x2C, 0x01});
    const std::string whole = clean.folder() + "/whole.bps";
    writeBytes(whole, patch::createBps(clean.bytes(), hack.bytes(), ""));
    const std::string cleanPath = clean.path();
    const Ran info = runCli({"patch", "info", whole.c_str(), "--clean", cleanPath.c_str()});
    ASSERT_EQ(info.status, cli::kExitSame) << info.err;
    EXPECT_NE(info.out.find("Note: it was made against a file with the copier header"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("enemies 1 \"\": hp 0 -> 300"), std::string::npos) << info.out;
    TestImage copy(clean.bytes());
    const std::string copyPath = copy.path();
    EXPECT_EQ(runCli({"patch", "apply", whole.c_str(), copyPath.c_str()}).status, cli::kExitSame);
    EXPECT_TRUE(copy.bytes() == hack.bytes());

    TestImage other;
    other.put(RomPosition(600), {1});
    const std::string otherPath = other.path();
    for (const bool json : {false, true}) {
        std::vector<const char*> args = {"patch", "info", whole.c_str(), "--clean",
                                         otherPath.c_str()};
        if (json)
            args.push_back("--json");
        const Ran misfit = runCli(args);
        EXPECT_EQ(misfit.status, cli::kExitRefused);
        EXPECT_NE(misfit.err.find("does not fit"), std::string::npos) << misfit.err;
        if (json) {
            const auto document = nlohmann::json::parse(misfit.out);
            EXPECT_EQ(document["format"], "BPS");
            EXPECT_EQ(document["fits"], false);
        } else {
            EXPECT_NE(misfit.out.find("Format: BPS"), std::string::npos) << misfit.out;
        }
    }
}

// A step's words come from the bytes the step found and left, whatever later steps wrote over or
// beside them: a member list whose enemy a later step changed, a word whose other byte a later
// step changed.
TEST(HistoryAnswers, AStepIsWordedByItsOwnBytes)
{
    EncounterFixture f;
    const std::string path = f.image.path();
    const std::string folder = f.image.folder();
    const auto import = [&](const std::string& name, const std::string& text) {
        const std::string file = folder + "/" + name;
        std::ofstream(file) << text;
        const Ran ran = runCli({"import", path.c_str(), file.c_str()});
        EXPECT_EQ(ran.status, cli::kExitSame) << ran.err;
    };
    // Group 2 is 1 x Insane Cultist (enemy 5): first its count, then its enemy.
    import(
        "count.json",
        R"({"tables": {"battle_members": [{"group": 2, "members": [{"count": 2, "enemy": 5}]}]}})");
    import(
        "enemy.json",
        R"({"tables": {"battle_members": [{"group": 2, "members": [{"count": 2, "enemy": 7}]}]}})");
    import("hp-low.csv", "number,hp\n1,94\n");   // 0 -> 94: the low byte
    import("hp-high.csv", "number,hp\n1,350\n"); // 94 -> 350: the high byte too
    const Ran listed = runCli({"history", path.c_str(), "--json"});
    ASSERT_EQ(listed.status, cli::kExitSame) << listed.err;
    const auto steps = nlohmann::json::parse(listed.out)["steps"];
    ASSERT_EQ(steps.size(), 4u);
    const auto changesOf = [&](std::size_t k) { return steps[k]["changes"].dump(); };
    EXPECT_NE(changesOf(0).find("hp 94 -> 350"), std::string::npos) << changesOf(0);
    EXPECT_NE(changesOf(1).find("hp 0 -> 94"), std::string::npos) << changesOf(1);
    EXPECT_NE(changesOf(2).find("2 x Insane Cultist -> 2 x Spiteful Crow"), std::string::npos)
        << changesOf(2);
    EXPECT_NE(changesOf(3).find("Insane Cultist -> 2 x Insane Cultist"), std::string::npos)
        << changesOf(3);
    EXPECT_EQ(changesOf(3).find("Spiteful Crow"), std::string::npos) << changesOf(3);
}

// history only reads: a damaged line is said but not moved aside; the next command that writes
// does that.
TEST(HistoryAnswers, ListingTheHistoryWritesNothing)
{
    TestImage image;
    const std::string path = image.path();
    const std::string csv = image.folder() + "/hp.csv";
    for (const int hp : {5, 6}) {
        std::ofstream(csv, std::ios::trunc) << "number,hp\n1," << hp << "\n";
        ASSERT_EQ(runCli({"import", path.c_str(), csv.c_str()}).status, cli::kExitSame);
    }
    const std::string historyPath = history::ImageHistory::historyPath(path);
    std::string text;
    {
        std::ifstream in(historyPath, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    text[text.find("\nB 2 ") + 5] ^= 1; // one changed byte in step 2's line
    std::ofstream(historyPath, std::ios::binary | std::ios::trunc) << text;
    const Ran listed = runCli({"history", path.c_str()});
    EXPECT_EQ(listed.status, cli::kExitSame) << listed.err;
    EXPECT_NE(listed.err.find("damaged line"), std::string::npos) << listed.err;
    EXPECT_FALSE(std::filesystem::exists(historyPath + ".set-aside"));
    {
        std::ifstream in(historyPath, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
    // The next command that writes sets it aside (the undo itself is refused: the image holds
    // what the damaged step wrote, not what the step before left).
    (void)runCli({"undo", path.c_str()});
    EXPECT_TRUE(std::filesystem::exists(historyPath + ".set-aside"));
}

// What each patch format can carry: a BPS a description, an .ebp (an IPS with a JSON object
// after it) a title, an author and a description, a plain IPS nothing; what it cannot carry is
// refused, naming the format.
TEST(PatchAnswers, EachFormatCarriesWhatItCan)
{
    TestImage clean;
    TestImage hack(clean.bytes());
    hack.put(kHp, {0x2C, 0x01});
    const std::string cleanPath = clean.path();
    const std::string hackPath = hack.path();
    const std::string folder = clean.folder();
    const struct
    {
        const char* name;
        std::vector<std::string> more; // after the output
        bool written;
        const char* said; // on standard error when refused; else in patch info's output
    } cases[] = {
        {"x.ebp",
         {"--title", "Tough", "--author", "me", "--description", "Cultists 300 HP"},
         true,
         "Title: Tough\nAuthor: me\nDescription: Cultists 300 HP\n"},
        {"y.bps", {"--description", "Cultists 300 HP"}, true, "Metadata: Cultists 300 HP\n"},
        {"z.ips", {}, true, "Base: not checked"},
        {"a.ips", {"--description", "no room"}, false, "cannot be carried by an IPS patch"},
        {"b.bps", {"--title", "no title"}, false, "cannot be carried by a BPS patch"},
        {"c.ebp",
         {"--format", "ebp", "--description", "the format named"},
         true,
         "Description: the format named\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = folder + "/" + c.name;
        std::vector<const char*> args = {"patch",           "create",         "--clean",
                                         cleanPath.c_str(), hackPath.c_str(), "--output",
                                         output.c_str()};
        for (const std::string& m : c.more)
            args.push_back(m.c_str());
        const Ran made = runCli(args);
        ASSERT_EQ(made.status, c.written ? cli::kExitSame : cli::kExitRefused) << made.err;
        if (!c.written) {
            EXPECT_NE(made.err.find(c.said), std::string::npos) << made.err;
            EXPECT_FALSE(std::filesystem::exists(output));
            continue;
        }
        const Ran info = runCli({"patch", "info", output.c_str()});
        EXPECT_NE(info.out.find(c.said), std::string::npos) << info.out;
        TestImage copy(clean.bytes());
        const std::string copyPath = copy.path();
        ASSERT_EQ(runCli({"patch", "apply", output.c_str(), copyPath.c_str()}).status,
                  cli::kExitSame);
        EXPECT_TRUE(copy.bytes() == hack.bytes());
    }
}

// CSV files as people write them: a column that is no field of any table is named, Excel's
// "sep=;" line is understood, a row of another length than its header is refused naming its
// line (empty cells after the last column are no cells), a form's label is a header, and an
// encounter-groups file may carry only the columns it changes.
TEST(TableAnswers, CsvFilesAsPeopleWriteThem)
{
    const struct
    {
        const char* name;
        std::string text;
        std::vector<const char*> more;
        bool imported;
        const char* said; // refused: on standard error; else the one changed field of diff
    } cases[] = {
        {"a column of no table",
         "number,hp,frobs\n1,5,3\n",
         {},
         false,
         "the column \"frobs\" is a field of none"},
        {"sep=;", "sep=;\nnumber;hp\n1;5\n", {}, true, "hp 0 -> 5"},
        {"a short row",
         "number,hp,pp\n1,5\n",
         {},
         false,
         "line 2: the row has 2 cells and the header 3"},
        {"a long row",
         "number,hp\n1,5,7\n",
         {},
         false,
         "line 2: the row has 3 cells and the header 2"},
        {"empty cells after the last column", "number,hp\n1,5,,\n", {}, true, "hp 0 -> 5"},
        {"a form's label",
         "number,Help Text Address $\n1,C5000A\n",
         {"--table", "items"},
         true,
         "help_text 000000 -> C5000A"},
        {"an encounter group's chance alone",
         "number,chance\n1,25\n",
         {"--table", "encounter_groups"},
         true,
         "chance 20 -> 25"},
        {"battle groups alone keep the weights",
         "number,list,position,battle_group\n1,A,1,1\n1,A,2,3\n",
         {"--table", "encounter_groups"},
         true,
         "list A 4/8 group 1, 4/8 group 2 -> 4/8 group 1, 4/8 group 3"},
        {"a new entry without its weight",
         "number,list,position,battle_group\n1,A,1,1\n1,A,2,2\n1,A,3,4\n",
         {"--table", "encounter_groups"},
         false,
         "needs its weight and its battle group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncounterFixture f;
        TestImage reference(f.image.bytes());
        const std::string path = f.image.path();
        const std::string file = f.image.folder() + "/table.csv";
        std::ofstream(file, std::ios::binary) << c.text;
        std::vector<const char*> args = {"import", path.c_str(), file.c_str()};
        for (const char* m : c.more)
            args.push_back(m);
        const std::vector<Byte> before = f.image.bytes();
        const Ran ran = runCli(args);
        if (!c.imported) {
            EXPECT_EQ(ran.status, cli::kExitRefused) << ran.out;
            EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
            EXPECT_TRUE(f.image.bytes() == before);
            continue;
        }
        ASSERT_EQ(ran.status, cli::kExitSame) << ran.err;
        const std::string referencePath = reference.path();
        const Ran diff = runCli({"diff", referencePath.c_str(), path.c_str()});
        EXPECT_EQ(diff.status, cli::kExitDiffers);
        // One line of change: nothing else moved.
        EXPECT_EQ(std::count(diff.out.begin(), diff.out.end(), '\n'), 1) << diff.out;
        EXPECT_NE(diff.out.find(c.said), std::string::npos) << diff.out;
    }
}
