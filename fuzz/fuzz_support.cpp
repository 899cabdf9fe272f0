/*
 * Backs the fuzz targets with a scratch folder, a cached sample image, a repeatable choice of
 * which inputs take slow checks, and a count of open descriptors. A target's run passes through
 * startRun, then openDescriptors, then the body, then endRun, which compares a new count with the
 * first. Failed checks end in broken, which aborts the process. The folder and the image are built
 * on first use and kept for later runs in the same process.
 */
#include "fuzz_support.h"

#include "core/sample/sample_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tervik::fuzz {

const std::string& scratch()
{
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tervik-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data()))
            broken("a scratch folder could be made");
        // The exit handler captures nothing, so it needs a static copy. This one is complete
        // before the handler is registered and so is destroyed after it runs, whereas folder is
        // already gone by then.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern;
    }();
    return folder;
}

std::string writeScratch(const std::string& name, std::span<const Byte> bytes)
{
    const std::string path = scratch() + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also sees a write that fails only at the end.
    file.close();
    if (!file)
        broken("a scratch file could be written", path);
    return path;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<Byte> readFile(const std::string& path)
{
    std::vector<Byte> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        Byte chunk[65536];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    return bytes;
}

const std::vector<Byte>& sampleImage()
{
    static const std::vector<Byte> image = sample::buildSampleImage();
    return image;
}

namespace {
bool g_thorough = false;
} // namespace

void setThorough()
{
    g_thorough = true;
}

bool thorough()
{
    return g_thorough;
}

// oneIn must not be 0 unless thorough mode is set. With oneIn 8, an empty input keeps the starting
// hash, whose remainder is 5, so it is not sampled.
bool sampled(std::span<const std::uint8_t> input, std::uint32_t oneIn)
{
    if (g_thorough)
        return true;
    std::uint32_t h = 2166136261u; // FNV-1a
    for (const std::uint8_t b : input)
        h = (h ^ b) * 16777619u;
    return h % oneIn == 0;
}

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        // The count includes the descriptor opendir itself holds; both counts of a run include it,
        // so it cancels out in endRun.
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

void broken(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "tervik fuzz: a promise broke: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    // abort skips the exit handlers, so the scratch folder stays after a broken check.
    std::abort();
}

void startRun(const std::uint8_t* data, std::size_t size)
{
    static const bool selfCheck = std::getenv("TERVIK_FUZZ_SELF_CHECK") != nullptr;
    constexpr std::string_view kFail = "tervik: fail on purpose";
    // The size test comes first so that memcmp stays inside the input; longer inputs that begin
    // with the phrase break too.
    if (selfCheck && size >= kFail.size() && std::memcmp(data, kFail.data(), kFail.size()) == 0)
        broken("the input that fails on purpose fails");
}

void endRun(int descriptorsBefore)
{
    const int after = openDescriptors();
    // Only a rise counts: 5 before and 6 after breaks the run, 5 and 4 does not.
    if (after > descriptorsBefore)
        broken("no file descriptor stays open",
               std::to_string(after - descriptorsBefore) + " more than before the run");
}

} // namespace tervik::fuzz
