#pragma once

#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads JSON into plain records with the error texts a strict typed reader
// gives: "missing field `x`", "invalid type: integer `5`, expected a string",
// "invalid length 7, expected struct X with 8 elements", …
namespace korvane::json {

// "integer `5`", "string \"a\"", "map", "sequence", "null", "boolean `true`", "floating point `1.5`".
std::string describe_value(Json const& value);
std::string invalid_type(Json const& value, std::string_view expected);

Result<std::string> read_string(Json const& value);
Result<bool> read_bool(Json const& value);
Result<std::uint64_t> read_u64(Json const& value);

// `read` for an optional field: JSON null means absent.
template<typename T>
Result<std::optional<T>> read_optional(Json const& value, Result<T> (*read)(Json const&))
{
    if (value.is_null())
        return std::optional<T> {};
    auto result = read(value);
    if (result.is_error())
        return Err { result.release_error() };
    return std::optional<T> { result.release_value() };
}

template<typename T>
Result<std::vector<T>> read_sequence(Json const& value, std::function<Result<T>(Json const&)> const& read_item)
{
    if (!value.is_array())
        return Err { invalid_type(value, "a sequence") };
    std::vector<T> items;
    items.reserve(value.size());
    for (auto const& item : value) {
        auto result = read_item(item);
        if (result.is_error())
            return Err { result.release_error() };
        items.push_back(result.release_value());
    }
    return items;
}

enum class Presence {
    Required,
    Optional,
};

struct FieldReader {
    std::string_view name;
    Presence presence;
    // Stores the field; for optional fields a JSON null never reaches it.
    std::function<Status<>(Json const&)> read;
};

// Reads a record given as an object (keys in ascending byte order, unknown
// keys ignored, then the first missing required field) or as an array of
// exactly `fields.size()` values in declaration order.
Status<> read_record(Json const& value, std::string_view record_name, std::span<FieldReader const> fields);

}
