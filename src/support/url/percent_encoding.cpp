/*
 * Tests whether a code point falls in one of the URL percent-encode sets, appends a code point
 * either as itself or as "%XX" for each byte of its UTF-8 form, and reverses that by turning "%XX"
 * back into bytes. The sets nest: Userinfo builds on Path, which builds on Query, and SpecialQuery
 * also builds on Query.
 */
#include "support/url/percent_encoding.h"

#include "support/text/ascii.h"
#include "support/text/utf8.h"

namespace korvane::url {

// Controls, DEL (0x7F) and every non-ASCII code point are in all sets; the switch only decides
// about printable ASCII.
bool is_in_encode_set(char32_t c, EncodeSet set)
{
    // https://url.spec.whatwg.org/#c0-control-percent-encode-set
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
        return is_in_encode_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
        return is_in_encode_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
        // The range '[' to ']' covers '[', '\\' and ']'.
        return is_in_encode_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@'
            || (c >= '[' && c <= ']') || c == '|';
    }
    return true;
}

void append_percent_encoded(std::string& output, char32_t c, EncodeSet set)
{
    if (!is_in_encode_set(c, set)) {
        // The code point is printable ASCII here, so it fits in one char.
        output += static_cast<char>(c);
        return;
    }
    std::string bytes;
    // For example, U+00E9 becomes the bytes C3 A9 and is written as "%C3%A9".
    text::append_utf8(bytes, c);
    // Every set holds all non-ASCII code points, so each byte of the sequence is encoded.
    static constexpr char digits[] = "0123456789ABCDEF";
    for (auto byte : bytes) {
        // Going through unsigned char keeps bytes from 0x80 up from giving a negative index into
        // digits.
        auto const value = static_cast<unsigned char>(byte);
        output += '%';
        output += digits[value >> 4];
        output += digits[value & 0xF];
    }
}

std::string percent_decode(std::string_view input)
{
    std::string output;
    // Decoding never lengthens the input, so this size is enough.
    output.reserve(input.size());
    for (std::size_t index = 0; index < input.size(); ++index) {
        auto const byte = input[index];
        // 1.2-1.3. A "%" not followed by two hex digits is copied as is.
        if (byte == '%' && index + 2 < input.size() && text::is_ascii_hex_digit(input[index + 1]) && text::is_ascii_hex_digit(input[index + 2])) {
            // For example, "%2F" gives 2 * 16 + 15 = 47, which is '/'.
            output += static_cast<char>(text::parse_ascii_hex_digit(input[index + 1]) * 16 + text::parse_ascii_hex_digit(input[index + 2]));
            index += 2;
        } else {
            output += byte;
        }
    }
    return output;
}

}
