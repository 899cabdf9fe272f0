// tervik-cli merge on built images: images and patches as inputs, conflicts settled by --prefer
// and --resolve, in place as one step that undo takes back, new files never over others, and
// every exit status, the merged file compared whole.
#include "core/image/checksum.h"
#include "core/image/image_facts.h"
#include "core/patch/patch_formats.h"
#include "core/tables/field.h"

#include "cli_run.h"
#include "test_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tervik;
using tervik::testing::Ran;
using tervik::testing::runCli;
using tervik::testing::TemporaryFolder;
using tervik::testing::TestImage;

namespace {

RomPosition fieldPosition(const char* table, int number, const char* field)
{
    const tables::TableDescription& t = *tables::findTable(table);
    return t.recordPosition(number) + t.field(field).offset;
}

const RomPosition kHp = fieldPosition("enemies", 7, "hp");
const RomPosition kExp = fieldPosition("enemies", 7, "exp");
const RomPosition kCost = fieldPosition("items", 2, "cost");

void writeBytes(const std::string& path, const std::vector<Byte>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<Byte> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Byte> gameOf(const std::vector<Byte>& file)
{
    return {file.begin() + 512, file.end()};
}

// The file a merge should write: BASE with these changes, OURS's header, the checksum right.
std::vector<Byte> expectedFile(const TestImage& base,
                               const std::vector<std::pair<RomPosition, std::vector<Byte>>>& puts)
{
    std::vector<Byte> file = base.bytes();
    for (const auto& [at, bytes] : puts)
        std::copy(bytes.begin(), bytes.end(), file.begin() + base.offsetOf(at));
    std::vector<Byte> game = gameOf(file);
    const Checksum sum = computeChecksum(game, countingHeaderOffset(game));
    const auto at = static_cast<std::size_t>(512 + checksumOffset(game));
    file[at] = static_cast<Byte>(sum.complement & 0xFF);
    file[at + 1] = static_cast<Byte>(sum.complement >> 8);
    file[at + 2] = static_cast<Byte>(sum.sum & 0xFF);
    file[at + 3] = static_cast<Byte>(sum.sum >> 8);
    return file;
}

// BASE, and OURS and THEIRS made from it.
struct Hacks
{
    TestImage base;
    TestImage ours;
    TestImage theirs;
    TemporaryFolder folder;
    std::string out(const char* name) const { return folder.path() + "/" + name; }
};

} // namespace

// Images, or patches made from BASE (BPS, IPS, .ebp), merge to the same file: BASE with ours's
// HP and theirs's experience and cost, the checksum right.
TEST(MergeCommand, ImagesAndPatchesMergeToTheSameFile)
{
    Hacks h;
    h.ours.put(kHp, {0x2C, 0x01});
    h.theirs.put(kExp, {0x10, 0x27});
    h.theirs.put(kCost, {0x64, 0x00});
    const std::vector<Byte> expected =
        expectedFile(h.base, {{kHp, {0x2C, 0x01}}, {kExp, {0x10, 0x27}}, {kCost, {0x64, 0x00}}});
    const std::vector<Byte> baseGame = gameOf(h.base.bytes());
    const std::vector<Byte> theirsGame = gameOf(h.theirs.bytes());
    std::string error;
    const std::string bps = h.out("theirs.bps");
    const std::string ips = h.out("theirs.ips");
    const std::string ebp = h.out("theirs.ebp");
    writeBytes(bps, patch::createBps(baseGame, theirsGame, ""));
    writeBytes(ips, patch::createIps(baseGame, theirsGame, error));
    std::vector<Byte> withMetadata = patch::createIps(baseGame, theirsGame, error);
    const std::string metadata = R"({"title": "Theirs"})";
    withMetadata.insert(withMetadata.end(), metadata.begin(), metadata.end());
    writeBytes(ebp, withMetadata);
    int n = 0;
    for (const std::string& theirs : {h.theirs.path(), bps, ips, ebp}) {
        SCOPED_TRACE(theirs);
        const std::string output = h.out(("merged" + std::to_string(n++) + ".smc").c_str());
        const Ran ran = runCli({"merge", "--base", h.base.path().c_str(), h.ours.path().c_str(),
                                theirs.c_str(), "--output", output.c_str()});
        ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
        EXPECT_NE(ran.out.find("merged: 1 field in 1 record of 1 table from ours, 2 fields in 2 "
                               "records from theirs, 1 record combined from both; 0 conflicts"),
                  std::string::npos)
            << ran.out;
        EXPECT_TRUE(readBytes(output) == expected);
    }
    // OURS a patch too.
    const std::string oursBps = h.out("ours.bps");
    writeBytes(oursBps, patch::createBps(baseGame, gameOf(h.ours.bytes()), ""));
    const std::string output = h.out("from-patches.smc");
    const Ran ran = runCli({"merge", "--base", h.base.path().c_str(), oursBps.c_str(), bps.c_str(),
                            "--output", output.c_str()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(readBytes(output) == expected);
}

// Conflicts: exit 1 and nothing written; --prefer settles all, --resolve those it names, and the
// JSON report's conflicts with a take each are a resolve file.
TEST(MergeCommand, ConflictsAreSettledOrNothingIsWritten)
{
    Hacks h;
    h.ours.put(kHp, {90, 0});
    h.theirs.put(kHp, {120, 0});
    h.ours.put(kCost, {1, 0});
    h.theirs.put(kCost, {2, 0});
    const std::string output = h.out("merged.smc");
    const auto merge = [&](std::vector<const char*> more) {
        std::vector<const char*> args = {"merge",
                                         "--base",
                                         h.base.path().c_str(),
                                         h.ours.path().c_str(),
                                         h.theirs.path().c_str(),
                                         "--output",
                                         output.c_str()};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    };
    Ran ran = merge({});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.out.find("enemies 7 \""), std::string::npos);
    EXPECT_NE(ran.out.find("\": hp: base "), std::string::npos);
    EXPECT_NE(ran.out.find(", ours 90, theirs 120"), std::string::npos) << ran.out;
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(merge({"--dry-run"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(output));

    // The JSON report, every conflict given "theirs": a resolve file that settles them all.
    ran = merge({"--json", "--dry-run"});
    ASSERT_EQ(ran.status, 1);
    nlohmann::json report = nlohmann::json::parse(ran.out);
    ASSERT_EQ(report["conflicts"].size(), 2u);
    EXPECT_EQ(report["conflicts"][0]["ours"], 90);
    EXPECT_EQ(report["counts"]["open"], 2);
    for (auto& c : report["conflicts"])
        c["take"] = "theirs";
    const std::string all = h.out("all.json");
    std::ofstream(all) << report.dump();
    ran = merge({"--resolve", all.c_str()});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_TRUE(readBytes(output) == expectedFile(h.base, {{kHp, {120, 0}}, {kCost, {2, 0}}}));
    std::filesystem::remove(output);

    // One named, the other left: exit 1; with --prefer ours as well, written.
    const std::string some = h.out("some.json");
    std::ofstream(some) << R"({"resolve": [{"table": "items", "number": 2, "field": "cost",
                             "take": "theirs"}]})";
    EXPECT_EQ(merge({"--resolve", some.c_str()}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(output));
    ran = merge({"--resolve", some.c_str(), "--prefer", "ours"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("(settled: ours)"), std::string::npos);
    EXPECT_TRUE(readBytes(output) == expectedFile(h.base, {{kHp, {90, 0}}, {kCost, {2, 0}}}));
    std::filesystem::remove(output);

    // A stale entry is refused: exit 2, nothing written.
    const std::string stale = h.out("stale.json");
    std::ofstream(stale) << R"({"resolve": [{"table": "enemies", "number": 8, "field": "hp",
                              "take": "ours"}]})";
    ran = merge({"--resolve", stale.c_str(), "--prefer", "ours"});
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find("names no conflict"), std::string::npos) << ran.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Without --output the merge goes into OURS as one step, which undo takes back byte for byte;
// a merge that would change OURS's size is refused in place and written with --output.
TEST(MergeCommand, InPlaceIsOneStepThatUndoTakesBack)
{
    Hacks h;
    h.ours.put(kHp, {0x2C, 0x01});
    h.theirs.put(kExp, {0x10, 0x27});
    const std::vector<Byte> before = h.ours.bytes();
    Ran ran = runCli(
        {"merge", "--base", h.base.path().c_str(), h.ours.path().c_str(), h.theirs.path().c_str()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::vector<Byte> expected = expectedFile(h.base, {{kHp, {0x2C, 0x01}}, {kExp, {0x10, 0x27}}});
    EXPECT_TRUE(h.ours.bytes() == expected);
    ran = runCli({"history", h.ours.path().c_str()});
    EXPECT_NE(ran.out.find("Merge"), std::string::npos) << ran.out;
    ASSERT_EQ(runCli({"undo", h.ours.path().c_str()}).status, 0);
    EXPECT_TRUE(h.ours.bytes() == before);

    // THEIRS expanded to 4 MiB: not in place; with --output, the larger image.
    TestImage expanded(TestImage::Kind::CopierHeader, 512 + 4 * 1024 * 1024);
    ran = runCli(
        {"merge", "--base", h.base.path().c_str(), h.ours.path().c_str(), expanded.path().c_str()});
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find("write it with --output"), std::string::npos) << ran.err;
    EXPECT_TRUE(h.ours.bytes() == before);
}

// What is refused, with exit 2 and no file changed.
TEST(MergeCommand, BadInputIsRefusedAndChangesNothing)
{
    Hacks h;
    h.theirs.put(kExp, {1, 2});
    TestImage other;
    other.put(kCost, {9, 9}); // another base
    const std::string forOther = h.out("other.bps");
    writeBytes(forOther, patch::createBps(gameOf(other.bytes()), gameOf(h.theirs.bytes()), ""));
    TestImage untitled(TestImage::Kind::NoTitle);
    const std::string big = h.out("big.bps");
    writeBytes(big, std::vector<Byte>(16 * 1024 * 1024 + 1, 0));
    const std::string existing = h.out("existing.smc");
    writeBytes(existing, {1, 2, 3});
    const std::string output = h.out("merged.smc");
    const std::string base = h.base.path();
    const std::string ours = h.ours.path();
    const std::string theirs = h.theirs.path();
    const std::vector<std::vector<Byte>> files = {h.base.bytes(), h.ours.bytes(), h.theirs.bytes(),
                                                  readBytes(existing)};
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"a BPS for another base",
              {"--base", base, ours, forOther, "--output", output},
              "CRC-32"},
             {"OURS and THEIRS the same file",
              {"--base", base, ours, ours, "--output", output},
              "the same file"},
             {"BASE a folder", {"--base", h.folder.path(), ours, theirs}, "folder"},
             {"BASE without the title", {"--base", untitled.path(), ours, theirs}, "EarthBound"},
             {"a patch over 16 MiB", {"--base", base, ours, big, "--output", output}, "bytes"},
             {"an existing file", {"--base", base, ours, theirs, "--output", existing}, "--force"},
             {"over an input, forced",
              {"--base", base, ours, theirs, "--output", base, "--force"},
              ""},
             {"a prefer that is no side", {"--base", base, ours, theirs, "--prefer", "mine"}, ""},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> args = {"merge"};
        for (const std::string& a : c.args)
            args.push_back(a.c_str());
        const Ran ran = runCli(args);
        EXPECT_EQ(ran.status, 2) << ran.out << ran.err;
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_TRUE(h.base.bytes() == files[0]);
        EXPECT_TRUE(h.ours.bytes() == files[1]);
        EXPECT_TRUE(h.theirs.bytes() == files[2]);
        EXPECT_TRUE(readBytes(existing) == files[3]);
    }
    // --force writes over the existing file that is no input.
    EXPECT_EQ(runCli({"merge", "--base", base.c_str(), ours.c_str(), theirs.c_str(), "--output",
                      existing.c_str(), "--force"})
                  .status,
              0);
}
