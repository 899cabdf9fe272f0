#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervik {

// A field the user filled in that cannot be stored, with the rule it breaks.
struct FieldError
{
    std::string control; // the objectName of the control that holds it
    std::string label;   // the field's label, as the window shows it without the colon
    std::string rule;    // what the field takes, e.g. "a whole number from 0 to 255"
};

// Reads what the user typed into the fields of one form, collecting every refusal, so that a form
// is stored only when all of its fields can be.
class InputCheck
{
public:
    // A whole number from 0 to max in decimal digits; spaces around it are ignored. Anything
    // else (empty, a sign, a decimal point, letters, too large) is refused and reads as 0.
    std::uint32_t number(std::string_view text, std::uint32_t max, std::string control,
                         std::string label);
    // Exactly six hexadecimal digits, either case, spaces around them ignored; the 24-bit value.
    std::uint32_t hexAddress(std::string_view text, std::string control, std::string label);
    // A name by the game's text rules, as the bytes of a field of fieldLength bytes; refused
    // with the reason (a character the game's text lacks, or too long for the field).
    std::vector<Byte> name(std::string_view text, std::size_t fieldLength, std::string control,
                           std::string label);
    void refuse(std::string control, std::string label, std::string rule);

    [[nodiscard]] bool ok() const { return m_errors.empty(); }
    [[nodiscard]] const std::vector<FieldError>& errors() const { return m_errors; }

private:
    std::vector<FieldError> m_errors;
};

// The value of one hexadecimal digit, either case; -1 for any other character.
[[nodiscard]] int hexDigitValue(char c);
// The text without the spaces around it.
[[nodiscard]] std::string_view trimSpaces(std::string_view text);
// A label as words: no spaces around it, and each run of spaces inside it one space (the label
// tables pad their columns: "0   - Invisible" is "0 - Invisible").
[[nodiscard]] std::string labelWords(std::string_view text);
// A decimal value as the editors show it: no sign, no leading zeros.
[[nodiscard]] std::string decimalText(std::uint32_t value);
// Three bytes b0, b1, b2 (b0 the least significant) as six upper-case hexadecimal digits, b2 first.
[[nodiscard]] std::string hexAddressText(std::uint32_t value);

} // namespace tervik
