#include "http/request_parts.h"

#include <algorithm>
#include <array>

namespace korvane::http {

bool is_token(std::string_view text)
{
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))
            return true;
        return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool has_forbidden_value_byte(std::string_view value)
{
    return std::any_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

std::string to_ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

std::optional<std::string> parse_method(std::string_view upper_cased)
{
    static constexpr std::array<std::string_view, 9> standard { "GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "CONNECT", "PATCH", "TRACE" };
    for (auto name : standard)
        if (name == upper_cased)
            return std::string(name);
    if (!is_token(upper_cased))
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
        if (!row.enabled || row.key.empty())
            continue;
        auto name = to_ascii_lower(row.key);
        // The multipart body brings its own Content-Type with the boundary.
        if (form == FormBody::Yes && name == "content-type")
            continue;
        if (!is_token(name))
            return Err { std::string("invalid HTTP header name") };
        if (has_forbidden_value_byte(row.value))
            return Err { std::string("failed to parse header value") };
        map.set(name, row.value);
    }
    return map;
}

}
