/*
 * Pulls the charset parameter out of a MIME type string by following the WHATWG parse steps,
 * without building a full type record. The type and subtype are checked as tokens, and if either
 * fails the result is nothing. Parameters are then walked one at a time by a single position
 * index, and only the first valid charset is kept.
 */
#include "support/media_types/mime_type.h"

#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"

#include <algorithm>

namespace korvane::media_types {

namespace {

// https://mimesniff.spec.whatwg.org/#http-quoted-string-token-code-point
bool is_http_quoted_string_token_code_point(unsigned char c)
{
    // Tab, or any byte from 0x20 up except DEL. Bytes 0x80 to 0xFF pass, so a UTF-8 value is
    // accepted byte by byte.
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

}

// https://mimesniff.spec.whatwg.org/#parse-a-mime-type
std::optional<std::string> charset_parameter(std::string_view input)
{
    using http_syntax::is_http_whitespace;
    using http_syntax::is_token;
    // 1. Strip leading and trailing HTTP whitespace.
    input = http_syntax::trim_http_whitespace(input);
    size_t position = 0;
    // 3-5. The type, up to "/".
    auto slash = input.find('/');
    // With no slash, the text is not a MIME type and nothing is returned.
    if (slash == std::string_view::npos || !is_token(input.substr(0, slash)))
        return {};
    position = slash + 1;
    // 7-9. The subtype, up to ";", without trailing HTTP whitespace.
    auto semicolon = input.find(';', position);
    // Without a ';' the subtype runs to the end, so position becomes input.size() and the
    // parameter loop never runs.
    auto subtype_end = semicolon == std::string_view::npos ? input.size() : semicolon;
    auto subtype = input.substr(position, subtype_end - position);
    while (!subtype.empty() && is_http_whitespace(subtype.back()))
        subtype.remove_suffix(1);
    if (!is_token(subtype))
        return {};
    position = subtype_end;

    // 11. Parameters; the first occurrence of a name wins.
    std::optional<std::string> charset;
    // Each pass starts with position on a ';', which the increment skips.
    while (position < input.size()) {
        // 11.1-2. Skip ";" and leading HTTP whitespace.
        ++position;
        while (position < input.size() && is_http_whitespace(input[position]))
            ++position;
        // 11.3-4. The parameter name, up to ";" or "=".
        size_t name_start = position;
        while (position < input.size() && input[position] != ';' && input[position] != '=')
            ++position;
        // Lowercased so that "Charset" and "CHARSET" both match.
        auto name = text::to_ascii_lowercase(input.substr(name_start, position - name_start));
        // A name with no '=' is skipped, as "foo" is in "text/html;foo;charset=x", and the loop
        // resumes at that ';'.
        if (position < input.size() && input[position] == ';')
            continue;
        if (position >= input.size())
            break;
        // 11.6-8. The value: a quoted string, or text up to ";".
        ++position;
        std::string value;
        if (position < input.size() && input[position] == '"') {
            value = http_syntax::collect_http_quoted_string(input, position);
            while (position < input.size() && input[position] != ';')
                ++position;
        } else {
            size_t value_start = position;
            while (position < input.size() && input[position] != ';')
                ++position;
            auto raw = input.substr(value_start, position - value_start);
            while (!raw.empty() && is_http_whitespace(raw.back()))
                raw.remove_suffix(1);
            // An empty unquoted value, as in "charset=;", is dropped, so a later occurrence can
            // still win.
            if (raw.empty())
                continue;
            value = std::string(raw);
        }
        // 11.10. Keep a valid, first-seen parameter.
        bool valid_value = std::all_of(value.begin(), value.end(), [](char c) { return is_http_quoted_string_token_code_point(static_cast<unsigned char>(c)); });
        // The !charset test keeps the first valid occurrence: "charset=a;charset=b" yields "a". A
        // first value with invalid bytes does not block a later one.
        if (name == "charset" && is_token(name) && valid_value && !charset)
            charset = std::move(value);
    }
    return charset;
}

}
