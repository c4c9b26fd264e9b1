#pragma once

#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::http {

struct KeyValue {
    std::string key;
    std::string value;
    bool enabled = false;
};

struct FormDataPart {
    std::string key;
    // Exactly "file" makes a file part; anything else a text part.
    std::string type;
    std::optional<std::string> value;
    std::optional<std::string> file_path;
    bool enabled = false;
};

struct HttpRequestPayload {
    std::string method;
    std::string url;
    std::vector<KeyValue> headers;
    std::optional<std::string> body;
    std::string body_type;
    std::optional<std::vector<FormDataPart>> form_data;
    std::optional<std::uint64_t> timeout_ms;
    bool ignore_ssl = false;
    // Names of query parameters whose values are secrets (an API key the
    // request's authentication put into the URL): log lines show them masked.
    // Only the object form carries them, and a value that is not a list of
    // texts is ignored like any key the record does not know.
    std::vector<std::string> secret_query_params;
};

struct RequestTiming {
    std::uint64_t total_ms = 0;
    std::optional<std::uint64_t> dns_ms;
    std::optional<std::uint64_t> connect_ms;
    std::optional<std::uint64_t> ttfb_ms;
};

struct SetCookieEntry {
    std::string url;
    std::string value;
};

struct HttpResponsePayload {
    std::uint16_t status = 0;
    std::string status_text;
    // Lower-case names; repeated fields already joined with ", ".
    std::map<std::string, std::string> headers;
    std::vector<SetCookieEntry> set_cookies;
    std::optional<std::string> final_url;
    std::string body;
    std::uint64_t size_bytes = 0;
    std::uint64_t duration_ms = 0;
    RequestTiming timing;
    std::optional<std::string> error;
    std::optional<std::string> request_method;
};

// Reads the `payload` argument; the error is the reader's detail text.
Result<HttpRequestPayload> read_http_request_payload(json::Json const& value);

json::OrderedJson to_json(HttpResponsePayload const& response);

// The same text as json::to_compact_text(to_json(response)), written straight
// into one buffer of the right size: a large body is copied once, into the
// text, instead of into a JSON value and then again into a growing text.
std::string to_compact_text(HttpResponsePayload const& response);

// The same text for a record that is done with: its body's pages go back to
// the system as they are written out, so a large body and its text are not
// held at once.
std::string to_compact_text_handing_back_body(HttpResponsePayload response);

}
