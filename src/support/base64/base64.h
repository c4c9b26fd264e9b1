#pragma once

#include "support/result.h"

#include <string>
#include <string_view>

namespace korvane::base64 {

// RFC 4648 standard alphabet, padded.
std::string encode(std::string_view bytes);

// Strict canonical decoding: padding required, no blanks or line breaks, the
// unused low bits of the last symbol zero. Errors: "Invalid symbol B, offset N.",
// "Invalid input length: N", "Invalid last symbol B, offset N.", "Invalid padding".
Result<std::string> decode(std::string_view text);

}
