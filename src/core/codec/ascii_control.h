#pragma once

#include "core/image/rom_file.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervik::ASCIIControl {

// The game's one-byte text encoding. Its table (data/game_characters.txt) holds 83 characters:
// space, ! $ % ' ( ) * + , - . / the digits : ; < = > ? @ and the letters, each stored as its
// ASCII code plus 0x30, and "&", stored as 0x52. Every other non-zero byte has no character; a
// name shows it as an escape of its two hexadecimal digits, "[90]", and an escape typed in a
// name stores that byte. A name ends at its first 0 byte.
struct GameCharacter
{
    char character;
    Byte code;
};
[[nodiscard]] const std::vector<GameCharacter>& GameCharacterMap();

// The character whose code this is, or the empty text for a byte the table has no character for.
[[nodiscard]] std::string DecodeChar(Byte code);

// The code of a text that is exactly one character of the table; nothing otherwise.
// Case-sensitive.
[[nodiscard]] std::optional<Byte> EncodeChar(std::string_view character);

// The text of a name field's bytes: up to its first 0 byte, each byte as its character or as an
// escape "[XX]". A field with no 0 byte gives the text of all its bytes.
[[nodiscard]] std::string DecodeName(std::span<const Byte> field);

// A text (UTF-8) turned into a name field's bytes, or the reason it cannot be.
struct EncodedName
{
    std::vector<Byte> bytes; // the name's bytes, then 0 bytes to the field's length
    std::string error;       // empty when the text can be stored
    [[nodiscard]] bool ok() const { return error.empty(); }
};
// Refuses a character outside the table (naming it), an escape of the 0 byte, and a text that
// needs more bytes than the field holds (an escape counts as one byte).
[[nodiscard]] EncodedName EncodeName(std::string_view text, std::size_t fieldLength);

// The text a name would show once stored: characters that cannot be stored are left out, escapes
// of bytes the table has a character for become that character, and the rest are written upper
// case. Never cut to a field's length.
[[nodiscard]] std::string NormalizeName(std::string_view text);

// The name field of lastOffset + 1 bytes from position, as DecodeName shows it; empty when the
// field cannot be read.
[[nodiscard]] std::string ReadName(const RomFile& rom, RomPosition position,
                                   std::int16_t lastOffset);

// Writes the whole field of lastOffset + 1 bytes in one call: the name's bytes, then 0 bytes.
// A text EncodeName refuses writes nothing and comes back as the failure.
RomStatus WriteName(RomFile& rom, RomPosition position, std::int16_t lastOffset,
                    std::string_view text);

} // namespace tervik::ASCIIControl
