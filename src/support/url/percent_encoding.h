#pragma once

#include <string>
#include <string_view>

// https://url.spec.whatwg.org/#percent-encoded-bytes
namespace korvane::url {

enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
};

bool is_in_encode_set(char32_t code_point, EncodeSet set);

// https://url.spec.whatwg.org/#utf-8-percent-encode: the code point as is,
// or each byte of its UTF-8 form as "%XX" when the set holds it.
void append_percent_encoded(std::string& output, char32_t code_point, EncodeSet set);

// https://url.spec.whatwg.org/#percent-decode: "%" and two hex digits become
// that byte; any other "%" stays as it is. The result is bytes, not
// necessarily UTF-8.
std::string percent_decode(std::string_view input);

}
