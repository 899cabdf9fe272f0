/*
 * Translates names between typed text and the game's bytes through lookup tables that are built at
 * first use and then shared, unchanged, by every function here. Typed text has a single parser,
 * parseName; EncodeName gives it callbacks that stop at the first refusal, while NormalizeName
 * gives it callbacks that carry on and then shows the kept bytes through DecodeName. ReadName and
 * WriteName add the ROM access around DecodeName and EncodeName.
 */
#include "core/codec/ascii_control.h"

#include "core/codec/field_input.h"
#include "core/data/label_tables.h"

#include <array>
#include <stdexcept>

namespace tervik::ASCIIControl {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct Tables
{
    // Kept in the order of the lines, for GameCharacterMap(); the two arrays below answer the
    // lookups by code and by character.
    std::vector<GameCharacter> characters;
    std::array<char, 256> byCode{}; // 0 where a code has no character
    std::array<int, 128> byChar{};  // -1 where a character has no code
};

// Built once from the lines of data/game_characters.txt: "XX c", the word "space" for " ".
const Tables& tables()
{
    // A local static is initialized at the first call, even when several threads arrive together.
    // If the lambda throws on a bad line, nothing is stored and the next call builds again.
    static const Tables built = [] {
        Tables t;
        t.byChar.fill(-1);
        for (const std::string& line : GameCharacterLines()) {
            if (line.size() < 4 || line[2] != ' ')
                throw std::logic_error("game_characters.txt: a line is not \"XX c\": " + line);
            const std::string rest = line.substr(3);
            // The '\0' marks a remainder that is neither one character nor the word "space", so
            // the check below rejects it. For "71 A" the remainder is "A" and the code becomes 7 *
            // 16 + 1 = 0x71.
            const char c = rest == "space" ? ' ' : rest.size() == 1 ? rest[0] : '\0';
            const int high = hexDigitValue(line[0]);
            const int low = hexDigitValue(line[1]);
            if (c < ' ' || high < 0 || low < 0)
                throw std::logic_error("game_characters.txt: a bad line: " + line);
            const auto code = static_cast<Byte>(high * 16 + low);
            t.characters.push_back(GameCharacter{c, code});
            t.byCode[code] = c;
            t.byChar[static_cast<unsigned char>(c)] = code;
        }
        return t;
    }();
    return built;
}

std::string escape(Byte b)
{
    return std::string{'[', kHexDigits[b >> 4], kHexDigits[b & 15], ']'};
}

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    // Bytes 0xF8 to 0xFF also get past the first test; they start no sequence, so they count as
    // stray, like the continuation bytes 0x80 to 0xBF at the end.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Walks a text, handing each stored byte to take, or each character that cannot be stored to
// refuse (with the text of that character); stops when either returns false.
template <typename Take, typename Refuse>
void parseName(std::string_view text, Take take, Refuse refuse)
{
    const Tables& t = tables();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An escape needs all four characters, and the length test comes first so that the later
        // ones stay inside the text. Anything less, such as "[9]", falls through and its "[" is
        // looked up like any other character.
        if (c == '[' && i + 3 < text.size() && text[i + 3] == ']' &&
            hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            const auto b =
                static_cast<Byte>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            if (!take(b, text.substr(i, 4)))
                return;
            i += 4;
            continue;
        }
        // The test against 0x80 must come before the lookup, because byChar has only 128 entries.
        if (c < 0x80 && t.byChar[c] >= 0) {
            if (!take(static_cast<Byte>(t.byChar[c]), text.substr(i, 1)))
                return;
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is shortened to what is left. Passing the
        // whole sequence lets a message quote the character intact instead of its first byte.
        const std::size_t length = std::min(sequenceLength(c), text.size() - i);
        if (!refuse(text.substr(i, length)))
            return;
        i += length;
    }
}

} // namespace

const std::vector<GameCharacter>& GameCharacterMap()
{
    return tables().characters;
}

std::string DecodeChar(Byte code)
{
    const char c = tables().byCode[code];
    return c == '\0' ? std::string() : std::string(1, c);
}

std::optional<Byte> EncodeChar(std::string_view character)
{
    if (character.size() != 1)
        return std::nullopt;
    const auto c = static_cast<unsigned char>(character[0]);
    if (c >= 0x80 || tables().byChar[c] < 0)
        return std::nullopt;
    return static_cast<Byte>(tables().byChar[c]);
}

std::string DecodeName(std::span<const Byte> field)
{
    const Tables& t = tables();
    std::string text;
    for (const Byte b : field) {
        if (b == 0)
            break; // the game ends a name here; what follows is not shown
        if (t.byCode[b] != '\0')
            text += t.byCode[b];
        else
            text += escape(b);
    }
    return text;
}

EncodedName EncodeName(std::string_view text, std::size_t fieldLength)
{
    EncodedName result;
    parseName(
        text,
        [&result](Byte b, std::string_view written) {
            // A 0 byte inside a name would hide everything after it from DecodeName, so it is
            // refused; written holds the escape as typed, for the message.
            if (b == 0) {
                result.error = '"';
                result.error += written;
                result.error += "\" would end the name there";
                return false;
            }
            result.bytes.push_back(b);
            return true;
        },
        [&result](std::string_view character) {
            result.error = '"';
            result.error += character;
            result.error += "\" is not a character of the game's text";
            return false;
        });
    // Checked only after the whole text is parsed, so the message can give the full number of
    // bytes needed. A refusal from parseName keeps its own message.
    if (result.ok() && result.bytes.size() > fieldLength) {
        result.error = "it takes " + std::to_string(result.bytes.size()) +
                       " bytes, more than the " + std::to_string(fieldLength) +
                       " the field holds (an escape counts as one)";
    }
    // Bytes taken before the refusal are dropped, so a failed result never carries part of a name.
    if (!result.ok()) {
        result.bytes.clear();
        return result;
    }
    // The length is already known to fit, so this only pads. A name that fills the field exactly
    // gets no 0 byte, and DecodeName then ends at the end of the field.
    result.bytes.resize(fieldLength, Byte{0});
    return result;
}

std::string NormalizeName(std::string_view text)
{
    std::vector<Byte> bytes;
    parseName(
        text,
        [&bytes](Byte b, std::string_view) {
            // A 0 byte is skipped because DecodeName would stop there: "A[00]B" gives "AB", not
            // "A".
            if (b != 0)
                bytes.push_back(b);
            return true;
        },
        [](std::string_view) { return true; });
    return DecodeName(bytes);
}

std::string ReadName(const RomFile& rom, RomPosition position, std::int16_t lastOffset)
{
    std::vector<Byte> field(lastOffset < 0 ? 0 : static_cast<std::size_t>(lastOffset) + 1);
    if (!rom.read(position, field).ok())
        return std::string();
    return DecodeName(field);
}

RomStatus WriteName(RomFile& rom, RomPosition position, std::int16_t lastOffset,
                    std::string_view text)
{
    // The last offset is inclusive, so 7 means a field of 8 bytes; a negative one means an empty
    // field, into which only an empty name fits.
    const EncodedName name =
        EncodeName(text, lastOffset < 0 ? 0 : static_cast<std::size_t>(lastOffset) + 1);
    if (!name.ok())
        return RomStatus::failure(name.error);
    return rom.write(position, name.bytes);
}

} // namespace tervik::ASCIIControl
