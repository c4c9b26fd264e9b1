/*
 * Declares the payloads of a git smart-HTTP call from the page: the request is read from JSON,
 * git_http_request performs it, and to_json or to_compact_text writes the response back.
 */
#pragma once

#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane::git_http {

struct GitHttpRequestPayload {
    std::string url;
    std::optional<std::string> method;
    std::optional<std::map<std::string, std::string>> headers;
    // Base64 text; when absent or empty no body is sent, except an empty one for POST.
    std::optional<std::string> body_base64;
    std::optional<std::uint64_t> timeout_ms;
};

struct GitHttpResponsePayload {
    std::string url;
    std::string method;
    std::uint16_t status_code = 0;
    std::string status_message;
    std::map<std::string, std::string> headers;
    // The whole response body, base64-encoded as it arrived.
    std::string body_base64;
};

Result<GitHttpRequestPayload> read_git_http_request_payload(json::Json const& value);

// One smart-HTTP exchange. Blocks the calling thread; the error is the
// rejection text.
Result<GitHttpResponsePayload> git_http_request(GitHttpRequestPayload payload);

json::OrderedJson to_json(GitHttpResponsePayload const& response);

// json::to_compact_text(to_json(response)), written without copying the body.
std::string to_compact_text(GitHttpResponsePayload const& response);

}
