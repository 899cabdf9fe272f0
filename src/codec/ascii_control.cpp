/*
 * Converts between text and fixed-length name fields by shifting ASCII codes, with inMap as the
 * gate in both directions. ReadName passes the bytes it read through DecodeName to DecodeChar, and
 * WriteName feeds one-character slices of its text to EncodeChar. Both size their buffer with
 * fieldLength.
 */
#include "codec/ascii_control.h"

#include <vector>

namespace tervik::ASCIIControl {

namespace {

bool inMap(char c)
{
    return c != '\0' && GameCharacterMap.find(c) != std::string_view::npos;
}

std::size_t fieldLength(std::int16_t lastOffset)
{
    return lastOffset < 0 ? 0 : static_cast<std::size_t>(lastOffset) + 1;
}

} // namespace

std::string DecodeChar(Byte code)
{
    // Worked out as an int so that a code below 0x30 turns negative and is rejected instead of
    // wrapping round: 0x71 gives 0x41, "A", while 0x10 gives -32.
    const int c = int{code} - kCodeShift;
    if (c < 0 || c > 127 || !inMap(static_cast<char>(c)))
        return std::string();
    return std::string(1, static_cast<char>(c));
}

std::optional<Byte> EncodeChar(std::string_view character)
{
    if (character.size() != 1 || !inMap(character[0]))
        return std::nullopt;
    return static_cast<Byte>(character[0] + kCodeShift);
}

std::string DecodeName(std::span<const Byte> field)
{
    std::string text;
    for (const Byte b : field)
        text += DecodeChar(b);
    return text;
}

std::string ReadName(const RomFile& rom, RomPosition position, std::int16_t lastOffset)
{
    std::vector<Byte> field(fieldLength(lastOffset));
    (void)rom.read(position, field); // a failed read shows as an empty field
    return DecodeName(field);
}

RomStatus WriteName(RomFile& rom, RomPosition position, std::int16_t lastOffset,
                    std::string_view text)
{
    std::vector<Byte> field(fieldLength(lastOffset), Byte{0});
    for (std::size_t k = 0; k < field.size() && k < text.size(); ++k)
        field[k] = EncodeChar(text.substr(k, 1)).value_or(0);
    return rom.write(position, field);
}

} // namespace tervik::ASCIIControl
