/*
 * Case-maps strings byte by byte using the char32_t helper, so bytes above 0x7F are left
 * unchanged.
 */
#include "support/text/ascii.h"

#include <algorithm>

namespace korvane::text {

std::string to_ascii_lowercase(std::string_view text)
{
    std::string lowered(text);
    for (auto& c : lowered)
        c = static_cast<char>(to_ascii_lowercase(static_cast<unsigned char>(c)));
    return lowered;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // Both ranges are given, so different lengths compare unequal: "ab" versus "abc" is false.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return to_ascii_lowercase(static_cast<unsigned char>(x)) == to_ascii_lowercase(static_cast<unsigned char>(y));
    });
}

}
