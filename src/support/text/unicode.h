#pragma once

#include <string>
#include <string_view>

namespace korvane::text {

// Unicode White_Space trimming at both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

// Full Unicode upper-casing of UTF-8 text (root locale).
std::string to_unicode_upper(std::string_view text);

}
