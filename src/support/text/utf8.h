#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 as RFC 3629 section 4 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF. Decoding follows the Encoding Standard's decoder,
// which turns each invalid sequence into one U+FFFD.
namespace korvane::text {

inline constexpr char32_t replacement_character = 0xFFFD;

// The length of the well-formed sequence that starts at `index` (1 for an
// ASCII byte), or 0 when none starts there: a stray continuation byte, a
// lead byte that no sequence may start with, or a sequence cut short.
std::size_t well_formed_sequence_length(std::string_view bytes, std::size_t index);

bool is_valid_utf8(std::string_view bytes);

// Where the first byte that starts no well-formed sequence lies; nothing
// when all of `bytes` is UTF-8.
std::optional<std::size_t> first_invalid_utf8_offset(std::string_view bytes);

// https://encoding.spec.whatwg.org/#utf-8-decoder
// The code point at `index`, which moves past it. An invalid sequence gives
// U+FFFD and `index` moves past the bytes that could still have started a
// sequence, so the byte that broke it is read again as a new start.
char32_t decode_utf8_code_point(std::string_view bytes, std::size_t& index);

// `bytes` decoded and encoded again: valid input comes back unchanged, each
// invalid sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// https://encoding.spec.whatwg.org/#utf-8-encoder; `code_point` is a scalar value.
void append_utf8(std::string& output, char32_t code_point);

// UTF-16 to UTF-8; a lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}
