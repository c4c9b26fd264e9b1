/*
 * Refuses a foreign Host or Origin first, then sorts by path. The two POST endpoints want the
 * token in a header, the event stream takes it from the query string, and other /ipc paths are
 * refused. Everything else is an asset that allows only GET and HEAD.
 */
#include "host/serve/access_check.h"

#include "host/serve/request_target.h"
#include "host/serve/responses.h"
#include "host/serve/token.h"

namespace korvane::host::serve {

Admission check_access(Request const& request, AccessRules const& rules)
{
    auto const* host = request.header("host");
    if (!host || (*host != "127.0.0.1:" + rules.port && *host != "localhost:" + rules.port))
        return { refusal(403, "forbidden host") };
    // A request with no Origin header passes this check.
    if (auto const* origin = request.header("origin"); origin && *origin != "http://127.0.0.1:" + rules.port && *origin != "http://localhost:" + rules.port)
        return { refusal(403, "forbidden origin") };

    auto path = path_of(request.target);
    bool const get = request.method == "GET" || request.method == "HEAD";
    if (path == "/ipc/invoke" || path == "/ipc/test/dialog") {
        if (request.method != "POST")
            return { with_allow(refusal(405, "method not allowed"), "POST") };
        auto const* token = request.header("x-korvane-token");
        if (!token || !equal_in_constant_time(*token, rules.token))
            return { refusal(401, "missing or wrong token") };
        // No refusal, and marked authenticated.
        return { {}, true };
    }
    if (path == "/ipc/events") {
        if (!get)
            return { with_allow(refusal(405, "method not allowed"), "GET, HEAD") };
        auto token = query_parameter(request.target, "token");
        if (!token || !equal_in_constant_time(*token, rules.token))
            return { refusal(401, "missing or wrong token") };
        return { {}, true };
    }
    if (path == "/ipc" || path.starts_with("/ipc/"))
        return { refusal(404, "no such endpoint") };
    if (!get)
        return { with_allow(refusal(405, "method not allowed"), "GET, HEAD") };
    // No refusal and not authenticated: the asset may be served.
    return {};
}

}
