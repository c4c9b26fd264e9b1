#pragma once

#include <string>
#include <string_view>

// ASCII predicates and case mapping, https://infra.spec.whatwg.org/#ascii-code-point.
// They take char32_t so that bytes and code points alike can be asked; a
// negative char becomes a value far above ASCII and is never matched.
namespace korvane::text {

constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper_alpha(char32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower_alpha(char32_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(char32_t c) { return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c); }
constexpr bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// https://infra.spec.whatwg.org/#ascii-whitespace
constexpr bool is_ascii_whitespace(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

constexpr char32_t to_ascii_lowercase(char32_t c) { return is_ascii_upper_alpha(c) ? c + ('a' - 'A') : c; }

// The value of an ASCII hex digit; `c` must be one.
constexpr unsigned parse_ascii_hex_digit(char32_t c)
{
    if (is_ascii_digit(c))
        return c - '0';
    return to_ascii_lowercase(c) - 'a' + 10;
}

std::string to_ascii_lowercase(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}
