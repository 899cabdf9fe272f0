// Times the comparison of two full-size images, reading both files included, as
// "tervik-cli diff" does it. The core only.
#include "core/compare/image_diff.h"
#include "core/sample/sample_image.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace tervik;

std::string writeImage(const std::string& name, const std::vector<Byte>& contents)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    return path;
}

// 500 differing fields: every enemy's HP and PP, and the cost of 40 items.
std::vector<Byte> withFiveHundredChanges(std::vector<Byte> image)
{
    for (int e = 0; e < 230; ++e) {
        image[static_cast<std::size_t>(1415144 + 94 * e + 33 - 1)] ^= 0x5A;
        image[static_cast<std::size_t>(1415144 + 94 * e + 35 - 1)] ^= 0x5A;
    }
    for (int k = 1; k <= 40; ++k)
        image[static_cast<std::size_t>(1397249 + 39 * k + 26 - 1)] ^= 0x5A;
    return image;
}

void BM_DiffTwoFullSizeImages(benchmark::State& state)
{
    const std::vector<Byte> sample = sample::buildSampleImage();
    const std::string reference = writeImage("tervik-bench-reference.smc", sample);
    const std::string image = writeImage("tervik-bench-image.smc", withFiveHundredChanges(sample));
    std::size_t changes = 0;
    for (auto _ : state) {
        const auto a = compare::ImageSnapshot::load(reference);
        const auto b = compare::ImageSnapshot::load(image);
        changes = compare::compareImages(*a.snapshot, *b.snapshot).changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(changes);
    std::filesystem::remove(reference);
    std::filesystem::remove(image);
}

} // namespace

BENCHMARK(BM_DiffTwoFullSizeImages)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
