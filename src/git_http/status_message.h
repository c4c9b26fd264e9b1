#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::git_http {

// The registered reason phrase of a status code, "" when it has none.
// https://www.iana.org/assignments/http-status-codes/
std::string_view status_message(std::uint16_t status);

}
