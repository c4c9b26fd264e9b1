/*
 * Builds the transport's JSON answers: every one is marked no-store, and refusals share the
 * ok:false envelope.
 */
#include "host/serve/responses.h"

#include "support/json/json.h"

namespace korvane::host::serve {

Response json_response(int status, std::string body)
{
    Response response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "application/json");
    response.headers.emplace_back("Cache-Control", "no-store");
    response.body = std::move(body);
    return response;
}

Response refusal(int status, std::string const& text)
{
    return json_response(status, json::to_compact_text(json::Json { { "ok", false }, { "error", text } }));
}

Response with_allow(Response response, char const* methods)
{
    // Appended after the headers already present, so it composes with any response built before.
    response.headers.emplace_back("Allow", methods);
    return response;
}

}
