#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The small pieces of HTTP's field syntax that several parts check.
namespace korvane::http_syntax {

// https://www.rfc-editor.org/rfc/rfc9110#section-5.6.2
bool is_token(std::string_view text);

// Bytes a field value may not hold: NUL and the other controls except tab,
// and DEL. Such a byte would let a value end its line and start another field.
bool has_forbidden_field_value_byte(std::string_view value);

// Tab and the visible ASCII range: a received value that needs no decoding.
bool is_visible_ascii_or_tab(std::string_view value);

// https://www.rfc-editor.org/rfc/rfc9110#section-5.6.3: OWS (space and tab)
// cut at both ends.
std::string_view trim_optional_whitespace(std::string_view text);

// https://fetch.spec.whatwg.org/#http-whitespace
bool is_http_whitespace(char c);
std::string_view trim_http_whitespace(std::string_view text);

// https://fetch.spec.whatwg.org/#collect-an-http-quoted-string, with the
// extract-value flag set. `position` points at the opening quote and ends
// past the closing one (or at the end of input).
std::string collect_http_quoted_string(std::string_view input, std::size_t& position);

}
