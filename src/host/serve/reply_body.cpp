/*
 * Builds the invoke answer's envelope around a reply's JSON text, moving that text in rather than
 * copying it.
 */
#include "host/serve/reply_body.h"

namespace korvane::host::serve {

Response with_reply_body(Response response, Reply reply)
{
    response.body = reply.is_resolve() ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
    response.more_body.clear();
    // Empty text becomes null so the envelope stays valid JSON.
    response.more_body.push_back(reply.json_text.empty() ? std::string("null") : std::move(reply.json_text));
    response.more_body.push_back("}");
    return response;
}

}
