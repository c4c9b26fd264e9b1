/*
 * Trims Unicode White_Space from both ends of UTF-8 text, and upper-cases UTF-8 text through ICU
 * by way of UTF-16. Any ICU failure returns the input unchanged.
 */
#include "support/text/unicode.h"

#include "support/text/icu.h"
#include "support/text/utf8.h"

namespace korvane::text {

std::string_view trim_unicode_whitespace(std::string_view text)
{
    size_t start = 0;
    // A decoded U+FFFD also stops the walk, whether the input held that code point or an invalid
    // sequence, so invalid bytes are never trimmed away.
    while (start < text.size()) {
        size_t next = start;
        auto code_point = decode_utf8_code_point(text, next);
        if (code_point == replacement_character || !u_isUWhiteSpace(static_cast<UChar32>(code_point)))
            break;
        start = next;
    }
    size_t end = text.size();
    // U8_PREV never reads before start, so the two walks cannot cross; it yields a negative code
    // point for an invalid sequence, which ends trimming.
    while (end > start) {
        auto i = static_cast<int32_t>(end);
        UChar32 code_point;
        U8_PREV(reinterpret_cast<uint8_t const*>(text.data()), static_cast<int32_t>(start), i, code_point);
        if (code_point < 0 || !u_isUWhiteSpace(code_point))
            break;
        end = static_cast<size_t>(i);
    }
    return text.substr(start, end - start);
}

std::string to_unicode_upper(std::string_view text)
{
    // Invalid UTF-8 becomes U+FFFD first, so the case mapping only ever sees text.
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    // With a null buffer this call only measures the UTF-16 length; its overflow status is reset
    // before the real conversion.
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
    std::u16string source(static_cast<size_t>(length), u'\0');
    error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(source.data()), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
    if (U_FAILURE(error))
        return std::string(text);

    // Full case mapping can grow the text ("ß" → "SS").
    std::u16string upper(source.size() * 3 + 1, u'\0');
    error = U_ZERO_ERROR;
    auto upper_length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()), reinterpret_cast<UChar const*>(source.data()), static_cast<int32_t>(source.size()), "", &error);
    // When three units per input unit are not enough, ICU returns the exact length, the buffer is
    // resized to it and the mapping runs once more.
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        upper.assign(static_cast<size_t>(upper_length), u'\0');
        error = U_ZERO_ERROR;
        upper_length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), upper_length, reinterpret_cast<UChar const*>(source.data()), static_cast<int32_t>(source.size()), "", &error);
    }
    if (U_FAILURE(error))
        return std::string(text);
    upper.resize(static_cast<size_t>(upper_length));
    return utf16_to_utf8(upper);
}

}
