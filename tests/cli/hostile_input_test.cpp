// tervik-cli against hostile files and careless use: inputs that are no regular files or far
// too large, patches that declare impossible sizes, JSON nested without end, outputs that name
// an input or an image an editor holds, files the editor would ask about, and a second writer
// racing the first. Each is refused with a clear message, in bounded time and memory, and no
// byte of any file changes.
#include "cli/image_access.h"
#include "core/history/image_history.h"
#include "core/image/rom_file.h"
#include "core/patch/patch_formats.h"

#include "cli_run.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tervik;
using tervik::testing::Ran;
using tervik::testing::runCli;
using tervik::testing::TestImage;

namespace {

constexpr RomPosition kHp{1415144 + 33}; // enemy 1's HP

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs tervik-cli in a child process that is killed after `seconds`, so that a command that
// would wait for ever (on a FIFO) fails the test instead of hanging it. The status is -1 when
// the child had to be killed.
Ran runCliWithin(std::vector<const char*> args, int seconds)
{
    int pipes[2];
    if (::pipe(pipes) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipes[0]);
        const Ran ran = runCli(args);
        const std::string text = std::to_string(ran.status) + "\n" + ran.err;
        (void)!::write(pipes[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipes[1]);
    std::string text;
    char buffer[4096];
    pollfd wait{pipes[0], POLLIN, 0};
    bool timedOut = false;
    for (;;) {
        if (::poll(&wait, 1, seconds * 1000) <= 0) {
            timedOut = true;
            break;
        }
        const ssize_t got = ::read(pipes[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipes[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    Ran ran;
    if (timedOut || text.empty())
        return ran;
    const auto newline = text.find('\n');
    ran.status = std::stoi(text.substr(0, newline));
    ran.err = text.substr(newline + 1);
    return ran;
}

// A CSV that changes enemy 1's HP.
std::string hpCsv(const TestImage& image, int hp)
{
    const std::string path = image.folder() + "/hp" + std::to_string(hp) + ".csv";
    writeText(path, "number,hp\n1," + std::to_string(hp) + "\n");
    return path;
}

// A patch that changes enemy 1's HP, made from the image's own bytes: a BPS, or an IPS (which
// checks no base) when the name ends in .ips.
std::string hpPatch(const TestImage& image, Byte hp, const std::string& name = "/hp.bps")
{
    std::vector<Byte> game = image.bytes();
    game.erase(game.begin(), game.begin() + 512);
    std::vector<Byte> changed = game;
    changed[static_cast<std::size_t>(kHp.value() - 513)] = hp;
    std::string error;
    const std::vector<Byte> bytes = name.ends_with(".ips") ? patch::createIps(game, changed, error)
                                                           : patch::createBps(game, changed, "");
    const std::string path = image.folder() + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

// A folder, a FIFO or a device given as a patch, a table file or an image is refused at once
// (a FIFO is never waited on, /dev/zero never read without end), and so are files far larger
// than any of their kind.
TEST(HostileInputs, InputsThatAreNoRegularFilesOrTooLargeAreRefusedAtOnce)
{
    TestImage image;
    const std::string folder = image.folder() + "/a-folder";
    std::filesystem::create_directory(folder);
    const std::string fifo = image.folder() + "/a-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string hugePatch = image.folder() + "/huge.bps";
    const std::string hugeImage = image.folder() + "/huge.smc";
    writeText(hugePatch, "BPS1");
    writeText(hugeImage, "");
    std::filesystem::resize_file(hugePatch, 65 * 1024 * 1024); // sparse: no disk is used
    std::filesystem::resize_file(hugeImage, 17 * 1024 * 1024);
    const std::string path = image.path();
    const std::vector<Byte> before = image.bytes();
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"a folder as the patch", {"patch", "apply", folder, path}, "a folder"},
        {"a FIFO as the patch", {"patch", "apply", fifo, path}, "a FIFO"},
        {"/dev/zero as the patch", {"patch", "apply", "/dev/zero", path}, "a device"},
        {"a FIFO as the patch to look at", {"patch", "info", fifo}, "a FIFO"},
        {"a folder as the table file", {"import", path, folder, "--format", "csv"}, "a folder"},
        {"a FIFO as the table file", {"import", path, fifo, "--format", "json"}, "a FIFO"},
        {"/dev/zero as the table file",
         {"import", path, "/dev/zero", "--format", "csv"},
         "a device"},
        {"a FIFO as the image to compare", {"diff", fifo, path}, "not a regular file"},
        {"a FIFO as the image to export", {"export", fifo}, "not a regular file"},
        {"a FIFO as the image to look at", {"info", fifo}, "not a regular file"},
        {"a FIFO as the image to import into",
         {"import", fifo, hpCsv(image, 9)},
         "not a regular file"},
        {"a patch of 65 MiB", {"patch", "apply", hugePatch, path}, "holds more than 67,108,864"},
        {"an image of 17 MiB", {"info", hugeImage}, "more than any image of the game can be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> args;
        for (const std::string& a : c.args)
            args.push_back(a.c_str());
        const Ran ran = runCliWithin(args, 20);
        EXPECT_EQ(ran.status, cli::kExitRefused) << "(-1: it had to be killed)";
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
        EXPECT_TRUE(image.bytes() == before);
    }
}

// A BPS of 39 bytes that declares a result of 2^60 bytes, or of 4 GiB, is refused with its
// reason before anything is allocated, by apply and by info.
TEST(HostileInputs, APatchDeclaringAnImpossibleResultIsRefused)
{
    TestImage image;
    const std::vector<Byte> before = image.bytes();
    for (const std::uint64_t size : {std::uint64_t{1} << 60, std::uint64_t{4} << 30}) {
        SCOPED_TRACE(size);
        std::vector<Byte> p = {'B', 'P', 'S', '1'};
        for (std::uint64_t value : {std::uint64_t{3 * 1024 * 1024}, size, std::uint64_t{0}}) {
            for (;;) {
                const Byte x = value & 0x7F;
                value >>= 7;
                if (value == 0) {
                    p.push_back(static_cast<Byte>(0x80 | x));
                    break;
                }
                p.push_back(x);
                --value;
            }
        }
        p.resize(p.size() + 8, 0);
        const std::uint32_t crc = patch::crc32Of(p);
        for (int k = 0; k < 4; ++k)
            p.push_back(static_cast<Byte>(crc >> (8 * k)));
        const std::string path = image.folder() + "/huge-result.bps";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
        const std::string imagePath = image.path();
        for (const Ran& ran :
             {runCli({"patch", "apply", path.c_str(), imagePath.c_str()}),
              runCli({"patch", "info", path.c_str(), "--clean", imagePath.c_str()})}) {
            EXPECT_EQ(ran.status, cli::kExitRefused);
            EXPECT_NE(ran.err.find("more than any image of this game can be"), std::string::npos)
                << ran.err;
        }
        EXPECT_TRUE(image.bytes() == before);
    }
}

// A table file nested 100,000 deep is refused when read, before anything walks it.
TEST(HostileInputs, JsonNestedWithoutEndIsRefused)
{
    TestImage image;
    const std::vector<Byte> before = image.bytes();
    const std::string path = image.folder() + "/deep.json";
    writeText(path, "{\"tables\": {\"enemies\": [{\"number\": 1, \"hp\": " +
                        std::string(100000, '[') + std::string(100000, ']') + "}]}}");
    const std::string imagePath = image.path();
    const Ran ran = runCli({"import", imagePath.c_str(), path.c_str()});
    EXPECT_EQ(ran.status, cli::kExitRefused);
    EXPECT_NE(ran.err.find("more than 32 levels deep"), std::string::npos) << ran.err;
    EXPECT_TRUE(image.bytes() == before);
}

// Every command that writes a new file: an existing file only with --force, and never, even
// with --force, one of the command's own inputs (by its name or through a link) or an image an
// editor holds locked.
TEST(NewFiles, NeverOverAnInputOrALockedImage)
{
    TestImage image;
    TestImage clean(image.bytes());
    TestImage held;
    image.put(kHp, {77});
    const std::string imagePath = image.path();
    const std::string cleanPath = clean.path();
    const std::string heldPath = held.path();
    const std::string patchPath = hpPatch(clean, 77);
    const std::string link = image.folder() + "/link.smc";
    std::filesystem::create_symlink(imagePath, link);
    const std::string other = image.folder() + "/notes.txt";
    RomFile::Opened editor = RomFile::open(heldPath); // as the editor holds its image
    ASSERT_TRUE(editor.file) << editor.error;

    const struct
    {
        const char* name;
        std::vector<std::string> args; // the output is appended, then --force when asked
    } commands[] = {
        {"export", {"export", imagePath, "--output"}},
        {"map", {"map", imagePath, "--output"}},
        {"patch create", {"patch", "create", "--clean", cleanPath, imagePath, "--output"}},
        {"patch apply --output", {"patch", "apply", patchPath, cleanPath, "--output"}},
    };
    const struct
    {
        const char* name;
        std::string output;
        bool force;
        bool written;
    } targets[] = {
        {"an existing file", other, false, false},
        {"an existing file with --force", other, true, true},
        {"the image read", imagePath, true, false},
        {"a link to the image read", link, true, false},
        {"the clean image", cleanPath, true, false},
        {"the patch", patchPath, true, false},
        {"an image an editor holds", heldPath, true, false},
    };
    for (const auto& command : commands) {
        const std::string name = command.name;
        for (const auto& target : targets) {
            // Each command's own inputs: patch apply reads the patch and the clean image (the
            // image named as its output is its in-place apply, tested on its own); the others
            // read the image, and patch create the clean image too.
            const bool applying = name == "patch apply --output";
            if (applying &&
                (target.output == imagePath || target.output == link || target.output == cleanPath))
                continue;
            if (!applying && target.output == patchPath)
                continue;
            if (name != "patch create" && !applying && target.output == cleanPath)
                continue;
            SCOPED_TRACE(name + " over " + target.name);
            writeText(other, "someone's notes\n");
            const std::vector<Byte> images[] = {image.bytes(), clean.bytes(), held.bytes()};
            const std::string patchBefore = readText(patchPath);
            std::vector<const char*> args;
            for (const std::string& a : command.args)
                args.push_back(a.c_str());
            args.push_back(target.output.c_str());
            if (target.force)
                args.push_back("--force");
            const Ran ran = runCli(args);
            EXPECT_EQ(ran.status, target.written ? cli::kExitSame : cli::kExitRefused) << ran.err;
            EXPECT_EQ(readText(other) == "someone's notes\n", !target.written);
            EXPECT_TRUE(image.bytes() == images[0]);
            EXPECT_TRUE(clean.bytes() == images[1]);
            EXPECT_TRUE(held.bytes() == images[2]);
            EXPECT_EQ(readText(patchPath), patchBefore);
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            if (!target.written) {
                EXPECT_NE(ran.err.find("nothing was written"), std::string::npos) << ran.err;
            }
        }
    }
}

// --output naming the image itself, by its name or through a link, is the in-place apply: one
// step of the history, taken back by undo, and past no lock.
TEST(PatchCommands, AnOutputThatIsTheImageIsTheInPlaceApply)
{
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "by its name");
        TestImage image;
        const std::vector<Byte> original = image.bytes();
        const std::string patchPath = hpPatch(image, 42);
        const std::string imagePath = image.path();
        const std::string link = image.folder() + "/link.smc";
        std::filesystem::create_symlink(imagePath, link);
        const std::string output = throughLink ? link : imagePath;
        const Ran ran = runCli({"patch", "apply", patchPath.c_str(), imagePath.c_str(), "--output",
                                output.c_str(), "--force"});
        ASSERT_EQ(ran.status, cli::kExitSame) << ran.err;
        EXPECT_NE(ran.err.find("patched in place, as one step"), std::string::npos) << ran.err;
        std::vector<Byte> wanted = original;
        wanted[static_cast<std::size_t>(image.offsetOf(kHp))] = 42;
        EXPECT_TRUE(image.bytes() == wanted);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        ASSERT_EQ(runCli({"undo", imagePath.c_str()}).status, cli::kExitSame);
        EXPECT_TRUE(image.bytes() == original);
        // An editor holding the image: the in-place apply is refused like any write.
        RomFile::Opened editor = RomFile::open(imagePath);
        ASSERT_TRUE(editor.file);
        const Ran locked = runCli({"patch", "apply", patchPath.c_str(), imagePath.c_str(),
                                   "--output", output.c_str(), "--force"});
        EXPECT_EQ(locked.status, cli::kExitRefused);
        EXPECT_NE(locked.err.find("another program holds a lock"), std::string::npos) << locked.err;
        EXPECT_TRUE(image.bytes() == original);
    }
}

// A second writer while a command is between reading the image it plans from and writing:
// the image is locked from before the read, so the second writer is refused, and the first
// writes exactly what it planned over what it read. Made certain by stopping the first command
// at that point in a child process while this process tries to write.
TEST(SecondWriter, ACommandPlansFromWhatItWritesOver)
{
    const struct
    {
        const char* name;
        bool patchFirst; // else the import is stopped, and the patch is the second writer
    } cases[] = {{"a patch stopped, an import tries", true},
                 {"an import stopped, a patch tries", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image;
        const std::vector<Byte> original = image.bytes();
        const std::string imagePath = image.path();
        const std::string patchPath = hpPatch(image, 42, "/hp.ips"); // over any HP
        const std::string csvPath = hpCsv(image, 99);
        std::vector<const char*> patchArgs = {"patch", "apply", patchPath.c_str(),
                                              imagePath.c_str()};
        std::vector<const char*> importArgs = {"import", imagePath.c_str(), csvPath.c_str()};
        int stopped[2];
        int go[2];
        ASSERT_EQ(::pipe(stopped), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t first = ::fork();
        if (first == 0) {
            cli::setBeforeWriteHook([&] {
                (void)!::write(stopped[1], "s", 1);
                char byte = 0;
                (void)!::read(go[0], &byte, 1);
            });
            ::_exit(runCli(c.patchFirst ? patchArgs : importArgs).status);
        }
        char byte = 0;
        ASSERT_EQ(::read(stopped[0], &byte, 1), 1);
        const Ran second = runCli(c.patchFirst ? importArgs : patchArgs);
        EXPECT_EQ(second.status, cli::kExitRefused);
        EXPECT_NE(second.err.find("another program holds a lock"), std::string::npos) << second.err;
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_EQ(WEXITSTATUS(status), cli::kExitSame);
        for (const int fd : {stopped[0], stopped[1], go[0], go[1]})
            ::close(fd);
        std::vector<Byte> wanted = original;
        wanted[static_cast<std::size_t>(image.offsetOf(kHp))] = c.patchFirst ? 42 : 99;
        EXPECT_TRUE(image.bytes() == wanted);
        // The second writer, run now, writes over what the first left.
        const Ran after = runCli(c.patchFirst ? importArgs : patchArgs);
        EXPECT_EQ(after.status, cli::kExitSame) << after.err;
        wanted[static_cast<std::size_t>(image.offsetOf(kHp))] = c.patchFirst ? 99 : 42;
        EXPECT_TRUE(image.bytes() == wanted);
    }
}

// Every command that writes into an image refuses, without --force, a file the editor would
// ask about: one without the internal title, and one of a size no image of the game has; the
// commands that only read say what is odd and go on.
TEST(WritingCommands, RefuseAFileTheEditorWouldAskAbout)
{
    const struct
    {
        const char* name;
        TestImage::Kind kind;
        std::size_t size;
        const char* says;
    } files[] = {
        {"no internal title", TestImage::Kind::NoTitle, TestImage::kFullSize,
         "does not look like an EarthBound image"},
        {"3 MiB and a byte", TestImage::Kind::CopierHeader, TestImage::kFullSize + 1,
         "which is no size of an EarthBound image"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        TestImage image(f.kind, f.size);
        TestImage reference;
        const std::string path = image.path();
        const std::string csv = hpCsv(image, 9);
        const std::string patchPath = hpPatch(reference, 9);
        const std::vector<std::vector<std::string>> writers = {
            {"import", path, csv}, {"patch", "apply", patchPath, path}, {"undo", path},
            {"redo", path},        {"recover", path, "--finish"},       {"fix-checksum", path},
        };
        for (const auto& command : writers) {
            SCOPED_TRACE(command.front());
            std::vector<const char*> args;
            for (const std::string& a : command)
                args.push_back(a.c_str());
            const std::vector<Byte> before = image.bytes();
            const std::string historyBefore = readText(history::ImageHistory::historyPath(path));
            const Ran refused = runCli(args);
            EXPECT_EQ(refused.status, cli::kExitRefused);
            EXPECT_NE(refused.err.find(f.says), std::string::npos) << refused.err;
            EXPECT_NE(refused.err.find("--force writes anyway"), std::string::npos);
            EXPECT_TRUE(image.bytes() == before);
            EXPECT_EQ(readText(history::ImageHistory::historyPath(path)), historyBefore);
            args.push_back("--force");
            const Ran forced = runCli(args);
            EXPECT_EQ(forced.err.find("--force writes anyway"), std::string::npos) << forced.err;
        }
        const std::string referencePath = reference.path();
        for (const auto& command :
             std::vector<std::vector<std::string>>{{"info", path},
                                                   {"diff", referencePath, path},
                                                   {"export", path},
                                                   {"history", path}}) {
            SCOPED_TRACE(command.front());
            std::vector<const char*> args;
            for (const std::string& a : command)
                args.push_back(a.c_str());
            const Ran ran = runCli(args);
            EXPECT_NE(ran.status, cli::kExitRefused) << ran.err;
            EXPECT_NE(ran.err.find(f.says), std::string::npos) << ran.err;
        }
    }
}

// A 6 MiB image whose header that counts (at 0x40FFC0) holds no title: info says so, and
// fix-checksum writes no "checksum" into what is data there unless told to.
TEST(WritingCommands, AChecksumIsNotWrittenIntoAHeaderThatWasNeverCopied)
{
    TestImage image(TestImage::Kind::CopierHeader, 512 + 6 * 1024 * 1024);
    const std::string path = image.path();
    const Ran info = runCli({"info", path.c_str()});
    EXPECT_EQ(info.status, cli::kExitSame);
    EXPECT_NE(info.out.find("the header that counts was never copied there"), std::string::npos)
        << info.out;
    EXPECT_NE(info.err.find("0x40FFC0, holds no internal title"), std::string::npos) << info.err;
    const std::vector<Byte> before = image.bytes();
    const Ran refused = runCli({"fix-checksum", path.c_str()});
    EXPECT_EQ(refused.status, cli::kExitRefused);
    EXPECT_NE(refused.err.find("written into data"), std::string::npos) << refused.err;
    EXPECT_TRUE(image.bytes() == before);
    const Ran forced = runCli({"fix-checksum", path.c_str(), "--force"});
    EXPECT_EQ(forced.status, cli::kExitSame) << forced.err;
    EXPECT_EQ(image.changedPositions(before, image.bytes()).size(), 4u);

    // An image just over 4 MiB counts a header past its end: never written, even with --force.
    TestImage odd(TestImage::Kind::NoCopierHeader, 4 * 1024 * 1024 + 512);
    const std::vector<Byte> oddBefore = odd.bytes();
    for (const bool force : {false, true}) {
        std::vector<const char*> args = {"fix-checksum", odd.path().c_str()};
        if (force)
            args.push_back("--force");
        const Ran past = runCli(args);
        EXPECT_EQ(past.status, cli::kExitRefused) << force;
        // Unforced, its size is refused first; forced, the header past the end.
        EXPECT_NE(past.err.find(force ? "lies past the end of the image" : "no size of an"),
                  std::string::npos)
            << past.err;
        EXPECT_TRUE(odd.bytes() == oddBefore);
    }
}

// A CSV of a million rows is held in a small multiple of its size, not twenty times it.
TEST(TableImport, AMillionRowsStayWithinASmallMultipleOfTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory aside, so the process's peak says "
                    "nothing of the importer's";
#else
    TestImage image;
    const std::string csv = image.folder() + "/million.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        out << "number,hp,pp\n";
        for (int r = 0; r < 1'000'000; ++r)
            out << (r % 230) + 1 << "," << r % 60000 << "," << r % 999 << "\n";
    }
    const auto fileSize = static_cast<long>(std::filesystem::file_size(csv));
    // In a child, so that the peak is this import's alone: the growth of the peak resident
    // size over what the child held when it started.
    const auto peakKiB = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Touch what this process holds, so that the peak starts from it.
        const long start = peakKiB();
        const std::string imagePath = image.path();
        const Ran ran = runCli({"import", imagePath.c_str(), csv.c_str(), "--dry-run"});
        const std::string text =
            std::to_string(peakKiB() - start) + " " + std::to_string(ran.status);
        (void)!::write(pipes[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipes[1]);
    char buffer[64] = {};
    ASSERT_GT(::read(pipes[0], buffer, sizeof buffer - 1), 0);
    ::close(pipes[0]);
    ::waitpid(child, nullptr, 0);
    long grownKiB = 0;
    int status = 0;
    ASSERT_EQ(std::sscanf(buffer, "%ld %d", &grownKiB, &status), 2);
    EXPECT_EQ(status, cli::kExitRefused); // each record named many times
    // The file once as read, its cells once more with their offsets, and the image: a small
    // multiple, where every row held as strings was twenty times the file.
    EXPECT_LT(grownKiB * 1024, 5 * fileSize + 8 * 1024 * 1024)
        << "grew by " << grownKiB << " KiB for a file of " << fileSize / 1024 << " KiB";
#endif
}
