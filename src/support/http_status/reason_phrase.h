#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::http_status {

// The registered reason phrase of a status code; nothing when it has none.
// https://www.iana.org/assignments/http-status-codes/
std::optional<std::string_view> reason_phrase(std::uint16_t status);

}
