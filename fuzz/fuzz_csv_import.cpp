// CSV import: any text as a table file, with or without its table named.
#include "fuzz_import.h"

namespace {

void run(std::span<const std::uint8_t> input)
{
    tervik::fuzz::checkImport(input, tervik::transfer::Format::Csv);
}

} // namespace

TERVIK_FUZZ_TARGET(run)
