#include "http/records.h"

#include "support/json/record_reader.h"

namespace korvane::http {

namespace {

using json::FieldReader;
using json::Json;
using json::Presence;

// Adapts a field reader (`read_string`, …) into a FieldReader that stores into `target`.
template<typename T, typename Read>
FieldReader field(std::string_view name, Presence presence, T& target, Read read)
{
    return { name, presence, [&target, read](Json const& value) -> Status<> {
                auto result = read(value);
                if (result.is_error())
                    return Err { result.release_error() };
                target = result.release_value();
                return Empty {};
            } };
}

Result<KeyValue> read_key_value(Json const& value)
{
    KeyValue row;
    FieldReader const fields[] = {
        field("key", Presence::Required, row.key, json::read_string),
        field("value", Presence::Required, row.value, json::read_string),
        field("enabled", Presence::Required, row.enabled, json::read_bool),
    };
    TRY(json::read_record(value, "KeyValue", fields));
    return row;
}

Result<FormDataPart> read_form_data_part(Json const& value)
{
    FormDataPart row;
    FieldReader const fields[] = {
        field("key", Presence::Required, row.key, json::read_string),
        field("type", Presence::Required, row.type, json::read_string),
        field("value", Presence::Optional, row.value, json::read_string),
        field("file_path", Presence::Optional, row.file_path, json::read_string),
        field("enabled", Presence::Required, row.enabled, json::read_bool),
    };
    TRY(json::read_record(value, "FormDataPart", fields));
    return row;
}

Result<std::vector<KeyValue>> read_headers(Json const& value)
{
    return json::read_sequence<KeyValue>(value, read_key_value);
}

Result<std::vector<FormDataPart>> read_form_data(Json const& value)
{
    return json::read_sequence<FormDataPart>(value, read_form_data_part);
}

json::OrderedJson optional_number(std::optional<std::uint64_t> const& value)
{
    return value ? json::OrderedJson(*value) : json::OrderedJson(nullptr);
}

json::OrderedJson optional_text(std::optional<std::string> const& value)
{
    return value ? json::OrderedJson(*value) : json::OrderedJson(nullptr);
}

}

Result<HttpRequestPayload> read_http_request_payload(Json const& value)
{
    HttpRequestPayload payload;
    FieldReader const fields[] = {
        field("method", Presence::Required, payload.method, json::read_string),
        field("url", Presence::Required, payload.url, json::read_string),
        field("headers", Presence::Required, payload.headers, read_headers),
        field("body", Presence::Optional, payload.body, json::read_string),
        field("body_type", Presence::Required, payload.body_type, json::read_string),
        field("form_data", Presence::Optional, payload.form_data, read_form_data),
        field("timeout_ms", Presence::Optional, payload.timeout_ms, json::read_u64),
        field("ignore_ssl", Presence::Required, payload.ignore_ssl, json::read_bool),
    };
    TRY(json::read_record(value, "HttpRequestPayload", fields));
    return payload;
}

json::OrderedJson to_json(HttpResponsePayload const& response)
{
    json::OrderedJson headers = json::OrderedJson::object();
    for (auto const& [name, value] : response.headers)
        headers[name] = value;
    json::OrderedJson cookies = json::OrderedJson::array();
    for (auto const& cookie : response.set_cookies) {
        json::OrderedJson entry;
        entry["url"] = cookie.url;
        entry["value"] = cookie.value;
        cookies.push_back(std::move(entry));
    }
    json::OrderedJson timing;
    timing["total_ms"] = response.timing.total_ms;
    timing["dns_ms"] = optional_number(response.timing.dns_ms);
    timing["connect_ms"] = optional_number(response.timing.connect_ms);
    timing["ttfb_ms"] = optional_number(response.timing.ttfb_ms);

    json::OrderedJson record;
    record["status"] = response.status;
    record["status_text"] = response.status_text;
    record["headers"] = std::move(headers);
    record["set_cookies"] = std::move(cookies);
    record["final_url"] = optional_text(response.final_url);
    record["body"] = response.body;
    record["size_bytes"] = response.size_bytes;
    record["duration_ms"] = response.duration_ms;
    record["timing"] = std::move(timing);
    record["error"] = optional_text(response.error);
    record["request_method"] = optional_text(response.request_method);
    return record;
}

}
