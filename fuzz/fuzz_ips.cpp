// The IPS reader: "PATCH" and any bytes after it.
#include "fuzz_patches.h"

namespace {

void run(std::span<const std::uint8_t> input)
{
    std::vector<tervik::Byte> bytes = {'P', 'A', 'T', 'C', 'H'};
    bytes.insert(bytes.end(), input.begin(), input.end());
    tervik::fuzz::checkPatch(std::move(bytes));
}

} // namespace

TERVIK_FUZZ_TARGET(run)
