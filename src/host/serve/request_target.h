#pragma once

#include <optional>
#include <string>
#include <string_view>

// The parts of a request target ("/ipc/events?token=…") the transport reads.
namespace korvane::host::serve {

// The path, without query and fragment.
std::string_view path_of(std::string const& target);

// The value of one query parameter (application/x-www-form-urlencoded).
std::optional<std::string> query_parameter(std::string_view target, std::string_view name);

}
