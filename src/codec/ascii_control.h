#pragma once

#include "shell/rom_file.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tervik::ASCIIControl {

// The game's one-byte text encoding. Its map holds 67 characters, each stored as its ASCII code
// plus 0x30: space, "(", ")", ".", "0"-"9", "?", "A"-"Z" and "a"-"z". Text in this program is
// one char per character; a character outside ASCII must arrive as a byte outside the map.
inline constexpr int kCodeShift = 0x30;
inline constexpr std::string_view GameCharacterMap =
    " ().0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The character whose code this is, or the empty text for a byte outside the map.
[[nodiscard]] std::string DecodeChar(Byte code);

// The code of a text that is exactly one character of the map; nothing otherwise. Case-sensitive.
[[nodiscard]] std::optional<Byte> EncodeChar(std::string_view character);

// The text of name-field bytes already read: each byte decoded, those outside the map dropped.
[[nodiscard]] std::string DecodeName(std::span<const Byte> field);

// The name field of lastOffset + 1 bytes from position, every byte decoded; bytes outside the
// map add nothing, and reading does not stop at a 0 byte.
[[nodiscard]] std::string ReadName(const RomFile& rom, RomPosition position,
                                   std::int16_t lastOffset);

// Writes the whole field of lastOffset + 1 bytes in one call: the text's characters (0 for one
// outside the map), then 0 bytes; a longer text is cut to the field.
RomStatus WriteName(RomFile& rom, RomPosition position, std::int16_t lastOffset,
                    std::string_view text);

} // namespace tervik::ASCIIControl
