// JSON import: any text as a table file.
#include "fuzz_import.h"

namespace {

void run(std::span<const std::uint8_t> input)
{
    tervik::fuzz::checkImport(input, tervik::transfer::Format::Json);
}

} // namespace

TERVIK_FUZZ_TARGET(run)
