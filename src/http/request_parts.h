#pragma once

#include "http/client.h"
#include "http/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::http {

// The request method's canonical text: a standard name, or an extension
// token as given (already upper-cased by the caller). Nothing for an empty
// or non-token text. https://www.rfc-editor.org/rfc/rfc9110#section-9.1
std::optional<std::string> parse_method(std::string_view upper_cased);

// Request fields with lower-case names, at most one per name, in the order
// they were first inserted.
class HeaderMap {
public:
    bool contains(std::string_view name) const;
    std::optional<std::string> get(std::string_view name) const;
    // Replaces the value of an existing field in place.
    void set(std::string_view name, std::string value);
    void remove(std::string_view name);
    HeaderFields const& fields() const { return m_fields; }

private:
    HeaderFields m_fields;
};

enum class FormBody {
    No,
    Yes,
};

// The carried fields from the caller's rows; the error is "invalid HTTP
// header name" or "failed to parse header value".
Result<HeaderMap> build_header_map(std::vector<KeyValue> const& rows, FormBody form);

}
