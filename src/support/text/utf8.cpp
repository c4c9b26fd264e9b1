/*
 * Validates, decodes and encodes UTF-8, and converts UTF-16 to UTF-8. One lead-byte table drives
 * both the length check used for validation and the code-point decoder, so both reject the same
 * overlong forms, surrogates and out-of-range values. to_valid_utf8 validates first, and it
 * decodes and re-encodes through append_utf8 only when some byte is invalid.
 */
#include "support/text/utf8.h"

namespace korvane::text {

namespace {

struct LeadByte {
    // How many continuation bytes follow the lead byte.
    std::size_t continuation_count;
    // The range of the first continuation byte; the others range over 80..BF.
    unsigned char second_lower;
    unsigned char second_upper;
};

// https://www.rfc-editor.org/rfc/rfc3629#section-4: the narrowed second-byte
// ranges after E0, ED, F0 and F4 are what rule out overlong forms,
// surrogates and values above U+10FFFF; C0, C1 and F5..FF start nothing.
std::optional<LeadByte> lead_byte(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return LeadByte { 1, 0x80, 0xBF };
    if (byte >= 0xE0 && byte <= 0xEF)
        return LeadByte { 2, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80), static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF) };
    if (byte >= 0xF0 && byte <= 0xF4)
        return LeadByte { 3, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80), static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF) };
    return {};
}

unsigned char byte_at(std::string_view bytes, std::size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

}

std::size_t well_formed_sequence_length(std::string_view bytes, std::size_t index)
{
    auto const first = byte_at(bytes, index);
    if (first < 0x80)
        return 1;
    auto const lead = lead_byte(first);
    // Precondition: index < bytes.size(). The bytes left must exceed continuation_count: E2 82 at
    // the very end leaves 2 for a 3-byte sequence and gives 0.
    if (!lead || bytes.size() - index <= lead->continuation_count)
        return 0;
    auto const second = byte_at(bytes, index + 1);
    if (second < lead->second_lower || second > lead->second_upper)
        return 0;
    for (std::size_t k = 2; k <= lead->continuation_count; ++k) {
        auto const next = byte_at(bytes, index + k);
        if (next < 0x80 || next > 0xBF)
            return 0;
    }
    return lead->continuation_count + 1;
}

std::optional<std::size_t> first_invalid_utf8_offset(std::string_view bytes)
{
    std::size_t index = 0;
    while (index < bytes.size()) {
        // Most text is ASCII; it needs no look at the table.
        if (byte_at(bytes, index) < 0x80) {
            ++index;
            continue;
        }
        auto const length = well_formed_sequence_length(bytes, index);
        if (length == 0)
            return index;
        index += length;
    }
    return {};
}

bool is_valid_utf8(std::string_view bytes)
{
    return !first_invalid_utf8_offset(bytes);
}

char32_t decode_utf8_code_point(std::string_view bytes, std::size_t& index)
{
    auto const first = byte_at(bytes, index++);
    if (first < 0x80)
        return first;
    auto const lead = lead_byte(first);
    if (!lead)
        return replacement_character;
    // The lead byte's own bits: 5, 4 or 3 of them.
    char32_t code_point = first & (0x7F >> (lead->continuation_count + 1));
    // E0 80 decodes as two U+FFFD: 80 fails E0's A0..BF range and is left in place, then fails
    // again on its own as a stray continuation byte.
    unsigned char lower = lead->second_lower;
    unsigned char upper = lead->second_upper;
    for (std::size_t k = 0; k < lead->continuation_count; ++k) {
        // Running out of bytes mid-sequence yields one U+FFFD for the whole truncated tail.
        if (index >= bytes.size())
            return replacement_character;
        auto const next = byte_at(bytes, index);
        // The byte is not consumed; it starts over.
        if (next < lower || next > upper)
            return replacement_character;
        code_point = (code_point << 6) | (next & 0x3F);
        ++index;
        lower = 0x80;
        upper = 0xBF;
    }
    return code_point;
}

std::string to_valid_utf8(std::string_view bytes)
{
    // In the common case one validating pass and one copy suffice; decoding starts only when some
    // byte is invalid.
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string output;
    output.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size())
        append_utf8(output, decode_utf8_code_point(bytes, index));
    return output;
}

void append_utf8(std::string& output, char32_t code_point)
{
    // Example: U+20AC takes the three-byte branch: E0|0x2, 80|0x02, 80|0x2C gives E2 82 AC.
    if (code_point < 0x80) {
        output += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        output += static_cast<char>(0xC0 | (code_point >> 6));
        output += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        output += static_cast<char>(0xE0 | (code_point >> 12));
        output += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (code_point >> 18));
        output += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string output;
    // The UTF-16 length is a floor for the output, since each code unit yields at least one byte.
    output.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        char32_t code_point = text[index++];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lead surrogate
        // without a trailing one, or a trailing one alone, becomes U+FFFD.
        bool const is_lead_surrogate = code_point >= 0xD800 && code_point <= 0xDBFF;
        if (is_lead_surrogate && index < text.size() && text[index] >= 0xDC00 && text[index] <= 0xDFFF)
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[index++] - 0xDC00);
        else if (code_point >= 0xD800 && code_point <= 0xDFFF)
            code_point = replacement_character;
        append_utf8(output, code_point);
    }
    return output;
}

}
