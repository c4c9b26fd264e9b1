// Placeholder until the real implementation lands.
#include "http/execute_request.h"
namespace korvane::http {
// Every payload reads as an error with the text "not implemented"; to_json gives a default JSON
// value, and execute_request gives a default response with status 0.
Result<HttpRequestPayload> read_http_request_payload(json::Json const&) { return Err { std::string("not implemented") }; }
json::OrderedJson to_json(HttpResponsePayload const&) { return {}; }
HttpResponsePayload execute_request(HttpRequestPayload) { return {}; }
}
