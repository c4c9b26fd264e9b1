/*
 * Reads typed values out of a parsed Json tree and words mismatches as "invalid type: <what came>,
 * expected <what was wanted>". read_record checks a record against a list of FieldReaders, taking
 * an array by position or an object by key, passes each value to that reader's read, and stops at
 * the first error.
 */
#include "support/json/record_reader.h"

#include <charconv>
#include <cmath>

namespace korvane::json {

namespace {

// Shortest round-trip digits written out in plain decimal, with ".0" when the
// number is integral, as the typed reader prints floats in its messages.
std::string float_text(double value)
{
    if (!std::isfinite(value))
        return value != value ? "NaN" : (value > 0 ? "inf" : "-inf");
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double;
    // the scientific form fixes where the point is.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, end);
    bool negative = scientific.front() == '-';
    if (negative)
        scientific.erase(0, 1);
    auto e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    int exponent = std::stoi(scientific.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // value = 0.digits × 10^(exponent + 1)
    int point = exponent + 1;
    std::string text;
    // Examples: 0.001 is 1e-03, digits 1, point -2, giving 0.001; 100.0 is 1e+02, point 3 past one
    // digit, giving 100.0; 1234.5 is 1.2345e+03, point 4, giving 1234.5.
    if (point <= 0) {
        text = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        text = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
    } else {
        text = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return negative ? "-" + text : text;
}

}

std::string describe_value(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string:
        return "string " + to_compact_text(value);
    case Json::value_t::object:
        return "map";
    case Json::value_t::array:
        return "sequence";
    // The library's remaining kinds, binary and discarded, both read as bytes.
    default:
        return "bytes";
    }
}

std::string invalid_type(Json const& value, std::string_view expected)
{
    return "invalid type: " + describe_value(value) + ", expected " + std::string(expected);
}

Result<std::string> read_string(Json const& value)
{
    if (!value.is_string())
        return Err { invalid_type(value, "a string") };
    return value.get<std::string>();
}

Result<bool> read_bool(Json const& value)
{
    if (!value.is_boolean())
        return Err { invalid_type(value, "a boolean") };
    return value.get<bool>();
}

Result<std::uint64_t> read_u64(Json const& value)
{
    // Unsigned is tested first because is_number_integer is also true for unsigned values, and
    // reading a large one as int64 would wrap.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < 0)
            return Err { "invalid value: integer `" + std::to_string(number) + "`, expected u64" };
        return static_cast<std::uint64_t>(number);
    }
    // Floats, even integral ones such as 3.0, are refused as the wrong type.
    return Err { invalid_type(value, "u64") };
}

Status<> read_record(Json const& value, std::string_view record_name, std::span<FieldReader const> fields)
{
    if (value.is_array()) {
        size_t index = 0;
        for (auto const& field : fields) {
            // Every field needs an element, optional ones too; with two fields and the array [x]
            // this reports invalid length 1, expected struct … with 2 elements.
            if (index >= value.size())
                return Err { "invalid length " + std::to_string(index) + ", expected struct " + std::string(record_name) + " with " + std::to_string(fields.size()) + " elements" };
            auto const& item = value[index++];
            if (field.presence == Presence::Optional && item.is_null())
                continue;
            auto status = field.read(item);
            if (status.is_error())
                return status;
        }
        // Extra elements are reported only after every field was read successfully, so a field's
        // error wins over a length error.
        if (value.size() > fields.size())
            return Err { "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array" };
        return Empty {};
    }
    if (!value.is_object())
        return Err { invalid_type(value, "struct " + std::string(record_name)) };

    // The object's keys iterate in ascending byte order, which is the order a
    // reader of an ordered map meets them in.
    std::vector<bool> seen(fields.size(), false);
    // Keys that match no field are ignored; a name listed for two fields is read only by the
    // first.
    for (auto const& [key, item] : value.items()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name != key)
                continue;
            seen[i] = true;
            // An optional field given as null counts as seen and is left unread.
            if (fields[i].presence == Presence::Optional && item.is_null())
                break;
            auto status = fields[i].read(item);
            if (status.is_error())
                return status;
            break;
        }
    }
    // The first required field that is absent, in the order of fields, is the one reported.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && fields[i].presence == Presence::Required)
            return Err { "missing field `" + std::string(fields[i].name) + "`" };
    }
    return Empty {};
}

}
