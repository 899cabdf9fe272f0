#pragma once

// The patch readers' shared checks: a patch read, applied to a fixed base in memory; what is
// accepted gives a result of the length the patch states, and a BPS made from base to result
// gives that result again.
#include "core/patch/patch_formats.h"
#include "core/patch/patch_plan.h"
#include "fuzz_support.h"

namespace tervik::fuzz {

// 64 KiB of bytes that follow no pattern the patches could lean on.
inline const std::vector<Byte>& patchBase()
{
    static const std::vector<Byte> base = [] {
        std::vector<Byte> bytes(64 * 1024);
        std::uint32_t x = 2463534242u;
        for (Byte& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<Byte>(x);
        }
        return bytes;
    }();
    return base;
}

inline void checkPatch(std::vector<Byte> bytes)
{
    const patch::Read read = patch::readPatch(std::move(bytes));
    if (!read.patch) {
        TERVIK_FUZZ_CHECK(!read.error.empty());
        return;
    }
    (void)patch::metadataLines(*read.patch);
    const patch::Applied applied = patch::applyPatch(*read.patch, patchBase());
    if (!applied.error.empty())
        return;
    if (read.patch->format == patch::Format::Bps) {
        TERVIK_FUZZ_CHECK(applied.result.size() == read.patch->targetSize);
        TERVIK_FUZZ_CHECK(patch::crc32Of(applied.result) == read.patch->targetCrc);
    } else if (read.patch->truncateTo) {
        TERVIK_FUZZ_CHECK(applied.result.size() <= *read.patch->truncateTo);
    } else {
        TERVIK_FUZZ_CHECK(applied.result.size() >= patchBase().size());
    }
    if (applied.result.size() > 1024 * 1024)
        return; // the round trip below is for results of a sane size
    const std::vector<Byte> made = patch::createBps(patchBase(), applied.result, "");
    const patch::Read again = patch::readPatch(made);
    TERVIK_FUZZ_CHECK(again.patch.has_value(), again.error);
    const patch::Applied same = patch::applyPatch(*again.patch, patchBase());
    TERVIK_FUZZ_CHECK(same.error.empty(), same.error);
    TERVIK_FUZZ_CHECK(same.result == applied.result);
}

} // namespace tervik::fuzz
