#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace korvane::json {

using Json = nlohmann::json;
// Records written back to the page keep the key order of their definition.
using OrderedJson = nlohmann::ordered_json;

// Compact JSON text (no white space); invalid UTF-8 in strings becomes U+FFFD
// rather than failing the whole answer.
std::string to_compact_text(Json const& value);
std::string to_compact_text(OrderedJson const& value);

// Parses text without throwing; a discarded value means "not JSON".
Json parse_or_discarded(std::string_view text);

}
