#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::text {

// The Encoding Standard's name for a label ("latin1" → "windows-1252"),
// after trimming ASCII white space and ignoring ASCII case; nothing for an
// unknown label. https://encoding.spec.whatwg.org/#concept-encoding-get
std::optional<std::string> encoding_for_label(std::string_view label);

// Decodes a response body to UTF-8: a byte-order mark (UTF-8, UTF-16LE,
// UTF-16BE) wins and is removed; otherwise the `charset` parameter of the
// Content-Type (parsed as a MIME type); otherwise UTF-8. Malformed input
// becomes U+FFFD. Well-formed UTF-8 comes back in the buffer it came in.
std::string decode_body(std::string bytes, std::optional<std::string_view> content_type);

// Bytes unchanged when all are visible ASCII or tab; otherwise UTF-8 with
// each invalid sequence replaced by U+FFFD.
std::string header_value_to_string(std::string_view bytes);

}
