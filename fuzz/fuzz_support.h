#pragma once

// What every fuzz target shares: a scratch folder of its own, the fixed images it works on, and
// the checks that turn a broken promise into a crash the fuzzer reports with its input.

#include "core/image/rom_position.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervik::fuzz {

// A folder for this process's files, made once, removed at exit.
[[nodiscard]] const std::string& scratch();
// Writes bytes to a file of the scratch folder (replacing it); its path.
std::string writeScratch(const std::string& name, std::span<const Byte> bytes);
[[nodiscard]] std::vector<Byte> readFile(const std::string& path);

// The sample image (the copier header and 3 MiB), made once.
[[nodiscard]] const std::vector<Byte>& sampleImage();

// The number of open file descriptors of this process.
[[nodiscard]] int openDescriptors();

// Whether a run takes the slow checks a target makes only now and then: one input in oneIn, by a
// hash of its bytes (the same for the same input, whatever the corpus holds), and every input
// when the regression runner runs the kept inputs as tests.
[[nodiscard]] bool sampled(std::span<const std::uint8_t> input, std::uint32_t oneIn);
void setThorough(); // the regression runner: every input takes every check
[[nodiscard]] bool thorough();

// Stops the run, saying which promise broke; the fuzzer keeps the input.
[[noreturn]] void broken(const char* what, const std::string& detail = {});
#define TERVIK_FUZZ_CHECK(condition, ...)                                                          \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::tervik::fuzz::broken(#condition __VA_OPT__(, ) __VA_ARGS__);                         \
    } while (false)

// Every target starts its run here: with TERVIK_FUZZ_SELF_CHECK set, the input
// "tervik: fail on purpose" breaks the run, so that the test run can show the fuzz step fails.
void startRun(const std::uint8_t* data, std::size_t size);
// And ends it here: no file descriptor may stay open.
void endRun(int descriptorsBefore);

} // namespace tervik::fuzz

// A target's body: the input, checked at the start and at the end of each run.
#define TERVIK_FUZZ_TARGET(body)                                                                   \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)              \
    {                                                                                              \
        ::tervik::fuzz::startRun(data, size);                                                      \
        const int descriptors = ::tervik::fuzz::openDescriptors();                                 \
        body(std::span<const std::uint8_t>(data, size));                                           \
        ::tervik::fuzz::endRun(descriptors);                                                       \
        return 0;                                                                                  \
    }
