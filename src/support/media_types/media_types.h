#pragma once

#include <optional>
#include <string_view>

namespace korvane::media_types {

// The media type registered for a file extension (without the dot), looked
// up ignoring ASCII case; nothing when the table has no entry.
std::optional<std::string_view> for_extension(std::string_view extension);

}
