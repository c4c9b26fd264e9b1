/*
 * Builds request pieces: parse_method accepts the nine standard names or any token, and HeaderMap
 * keeps fields as an ordered list with linear lookups. build_header_map turns the caller's rows
 * into such a map, stopping at the first bad name or value.
 */
#include "http/request_parts.h"

#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"

#include <algorithm>
#include <array>

namespace korvane::http {

std::optional<std::string> parse_method(std::string_view upper_cased)
{
    static constexpr std::array<std::string_view, 9> standard { "GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "CONNECT", "PATCH", "TRACE" };
    for (auto name : standard)
        if (name == upper_cased)
            return std::string(name);
    if (!http_syntax::is_token(upper_cased))
        return {};
    return std::string(upper_cased);
}

bool HeaderMap::contains(std::string_view name) const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [&](auto const& field) { return field.first == name; });
}

std::optional<std::string> HeaderMap::get(std::string_view name) const
{
    for (auto const& [key, value] : m_fields)
        if (key == name)
            return value;
    return {};
}

void HeaderMap::set(std::string_view name, std::string value)
{
    // An existing name keeps its position; only its value changes.
    for (auto& field : m_fields) {
        if (field.first == name) {
            field.second = std::move(value);
            return;
        }
    }
    m_fields.emplace_back(std::string(name), std::move(value));
}

void HeaderMap::remove(std::string_view name)
{
    std::erase_if(m_fields, [&](auto const& field) { return field.first == name; });
}

Result<HeaderMap> build_header_map(std::vector<KeyValue> const& rows, FormBody form)
{
    HeaderMap map;
    for (auto const& row : rows) {
        // Disabled rows and rows with an empty key are skipped silently. Names are lower-cased
        // first, so X-A: 1 followed by x-a: 2 leaves one field, x-a: 2, in the first row's place.
        if (!row.enabled || row.key.empty())
            continue;
        auto name = text::to_ascii_lowercase(row.key);
        // The multipart body brings its own Content-Type with the boundary.
        if (form == FormBody::Yes && name == "content-type")
            continue;
        if (!http_syntax::is_token(name))
            return Err { std::string("invalid HTTP header name") };
        if (http_syntax::has_forbidden_field_value_byte(row.value))
            return Err { std::string("failed to parse header value") };
        map.set(name, row.value);
    }
    return map;
}

}
