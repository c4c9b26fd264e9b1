/*
 * Small checks and cuts over HTTP field text. The trimmers return views into the caller's text,
 * which must outlive them; only the quoted-string collector allocates, and it advances the
 * caller's position.
 */
#include "support/http_syntax/http_syntax.h"

#include "support/text/ascii.h"

#include <algorithm>

namespace korvane::http_syntax {

namespace {

bool is_token_code_point(char c)
{
    if (text::is_ascii_alphanumeric(static_cast<unsigned char>(c)))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}

bool is_token(std::string_view text)
{
    // An empty text is not a token, although all_of alone would accept it.
    return !text.empty() && std::all_of(text.begin(), text.end(), is_token_code_point);
}

bool has_forbidden_field_value_byte(std::string_view value)
{
    return std::any_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass here, unlike in is_visible_ascii_or_tab, so UTF-8 and other
        // encoded values are not refused.
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

bool is_visible_ascii_or_tab(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
    });
}

std::string_view trim_optional_whitespace(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_http_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim_http_whitespace(std::string_view text)
{
    while (!text.empty() && is_http_whitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_http_whitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string collect_http_quoted_string(std::string_view input, std::size_t& position)
{
    std::string value;
    // The opening quote is stepped over unchecked. Example: the six bytes "a\"b" from position 0
    // yield a"b with position 6; a lone trailing backslash is kept as itself; a missing closing
    // quote returns what was collected with position at the end.
    ++position;
    while (position < input.size()) {
        char c = input[position++];
        if (c == '"')
            return value;
        if (c == '\\') {
            if (position >= input.size()) {
                value += '\\';
                return value;
            }
            value += input[position++];
            continue;
        }
        value += c;
    }
    return value;
}

}
