#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::media_types {

// The `charset` parameter of a MIME type, when the text parses as one and
// carries it; the first occurrence wins, as in
// https://mimesniff.spec.whatwg.org/#parse-a-mime-type.
std::optional<std::string> charset_parameter(std::string_view mime_type);

}
