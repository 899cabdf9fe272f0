// The name codec: any 25 bytes decoded, any UTF-8 text encoded. What a field's bytes show
// encodes again to a field that shows the same; an encoded text decodes to one that encodes to
// the very same bytes.
#include "core/codec/ascii_control.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>

namespace {

void run(std::span<const std::uint8_t> input)
{
    using namespace tervik;
    std::array<Byte, 25> field{};
    std::copy_n(input.begin(), std::min<std::size_t>(input.size(), field.size()), field.begin());
    const std::string shown = ASCIIControl::DecodeName(field);
    const ASCIIControl::EncodedName again = ASCIIControl::EncodeName(shown, field.size());
    if (again.ok())
        TERVIK_FUZZ_CHECK(ASCIIControl::DecodeName(again.bytes) == shown, shown);

    const std::string_view typed(reinterpret_cast<const char*>(input.data()), input.size());
    const ASCIIControl::EncodedName encoded = ASCIIControl::EncodeName(typed, field.size());
    if (!encoded.ok())
        return;
    TERVIK_FUZZ_CHECK(encoded.bytes.size() == field.size());
    const std::string back = ASCIIControl::DecodeName(encoded.bytes);
    const ASCIIControl::EncodedName twice = ASCIIControl::EncodeName(back, field.size());
    TERVIK_FUZZ_CHECK(twice.ok(), back + ": " + twice.error);
    TERVIK_FUZZ_CHECK(twice.bytes == encoded.bytes, back);
}

} // namespace

TERVIK_FUZZ_TARGET(run)
