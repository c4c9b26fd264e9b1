#pragma once

#include "support/result.h"

#include <string>
#include <string_view>

namespace korvane::base64 {

// RFC 4648 standard alphabet, padded.
std::string encode(std::string_view bytes);

// Appends the encoding of `bytes` to `out`.
void append_encoded(std::string& out, std::string_view bytes);

// Encodes bytes that arrive in pieces, as they arrive; the text is the same
// as `encode` of all of them at once.
class Encoder {
public:
    // Room for the text of this many bytes in all, taken at once.
    void reserve(size_t bytes) { text_.reserve((bytes + 2) / 3 * 4); }
    void append(std::string_view bytes);
    // The whole text, padded; the encoder is empty afterwards.
    std::string finish();

private:
    std::string text_;
    char held_[3] {};
    size_t held_count_ = 0;
};

// Strict canonical decoding: padding required, no blanks or line breaks, the
// unused low bits of the last symbol zero. Errors: "Invalid symbol B, offset N.",
// "Invalid input length: N", "Invalid last symbol B, offset N.", "Invalid padding".
Result<std::string> decode(std::string_view text);

}
