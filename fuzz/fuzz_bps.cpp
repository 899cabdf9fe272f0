// The BPS reader: "BPS1" and any bytes after it.
#include "fuzz_patches.h"

namespace {

void run(std::span<const std::uint8_t> input)
{
    std::vector<tervik::Byte> bytes = {'B', 'P', 'S', '1'};
    bytes.insert(bytes.end(), input.begin(), input.end());
    tervik::fuzz::checkPatch(std::move(bytes));
}

} // namespace

TERVIK_FUZZ_TARGET(run)
