// Placeholder until the real implementation lands.
#include "git_http/git_http_request.h"
namespace korvane::git_http {
// Rejects every payload with the text "not implemented".
Result<GitHttpRequestPayload> read_git_http_request_payload(json::Json const&) { return Err { std::string("not implemented") }; }
Result<GitHttpResponsePayload> git_http_request(GitHttpRequestPayload) { return Err { std::string("not implemented") }; }
// Returns a default-constructed JSON value for any response.
json::OrderedJson to_json(GitHttpResponsePayload const&) { return {}; }
}
