#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::http {

// The registered reason phrase of a status code, "Unknown" when it has none.
// https://www.iana.org/assignments/http-status-codes/
std::string_view canonical_reason(std::uint16_t status);

}
