/*
 * Turns the text typed into a form into numbers, addresses and name bytes, and formats values for
 * display. When an InputCheck reader rejects its text, it records one FieldError through refuse
 * and still returns a placeholder, so the caller can read every field and report all the errors
 * together. A returned 0 or zero-filled field therefore means nothing until ok() has been checked.
 * The digit and space helpers are shared, hexDigitValue also with the name parser.
 */
#include "core/codec/field_input.h"

#include "core/codec/ascii_control.h"

namespace tervik {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string decimalText(std::uint32_t value)
{
    return std::to_string(value);
}

std::string hexAddressText(std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Only the low 24 bits are written: 0x12345 becomes 01, 23 and 45, so the text is "012345".
    for (int shift = 16; shift >= 0; shift -= 8) {
        // Each byte as exactly two digits, most significant byte first.
        const unsigned byte = (value >> shift) & 0xFF;
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::uint32_t InputCheck::number(std::string_view text, std::uint32_t max, std::string control,
                                 std::string label)
{
    const std::string_view digits = trimSpaces(text);
    std::uint64_t value = 0;
    bool valid = !digits.empty();
    for (const char c : digits) {
        // Testing value before another digit is added keeps it from overflowing, however long the
        // text. With a max of 255, "2560" stops at its last digit because value is already 256;
        // "256" ends the loop first and is caught by the check after it.
        if (c < '0' || c > '9' || value > max) {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!valid || value > max) {
        refuse(std::move(control), std::move(label),
               "a whole number from 0 to " + std::to_string(max));
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t InputCheck::hexAddress(std::string_view text, std::string control, std::string label)
{
    const std::string_view digits = trimSpaces(text);
    std::uint32_t value = 0;
    // The length alone does not settle it: "0x1234" has six characters too, and is refused at the
    // "x".
    bool valid = digits.size() == 6;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            valid = false;
            break;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (!valid) {
        refuse(std::move(control), std::move(label), "exactly six hexadecimal digits (0-9, A-F)");
        return 0;
    }
    return value;
}

std::vector<Byte> InputCheck::name(std::string_view text, std::size_t fieldLength,
                                   std::string control, std::string label)
{
    ASCIIControl::EncodedName encoded = ASCIIControl::EncodeName(text, fieldLength);
    if (!encoded.ok()) {
        refuse(std::move(control), std::move(label), encoded.error);
        // The placeholder has the field's full length, so the result has the same size whether or
        // not the name was accepted.
        return std::vector<Byte>(fieldLength, Byte{0});
    }
    // A plain return would copy the vector, since encoded.bytes is a member and not itself a local
    // variable.
    return std::move(encoded.bytes);
}

void InputCheck::refuse(std::string control, std::string label, std::string rule)
{
    m_errors.push_back(FieldError{std::move(control), std::move(label), std::move(rule)});
}

std::string labelWords(std::string_view text)
{
    std::string words;
    for (const char c : trimSpaces(text)) {
        if (c == ' ' && !words.empty() && words.back() == ' ')
            continue;
        words += c;
    }
    return words;
}

} // namespace tervik
