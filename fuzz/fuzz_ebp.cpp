// The .ebp reader: an IPS of one record, then any bytes after its "EOF" as the metadata.
#include "fuzz_patches.h"

namespace {

void run(std::span<const std::uint8_t> input)
{
    std::vector<tervik::Byte> bytes = {'P', 'A', 'T',  'C',  'H', 0,   0x10, 0,
                                       0,   2,   0x42, 0x43, 'E', 'O', 'F'};
    bytes.insert(bytes.end(), input.begin(), input.end());
    tervik::fuzz::checkPatch(std::move(bytes));
}

} // namespace

TERVIK_FUZZ_TARGET(run)
