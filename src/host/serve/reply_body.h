#pragma once

#include "host/serve/http_server.h"
#include "calls/invocation.h"

namespace korvane::host::serve {

// `response` with the body of an answer to POST /ipc/invoke:
// {"ok":true,"value":V} or {"ok":false,"error":E}, V or E being the reply's
// JSON text. The text is moved into the answer, not copied: it may hold a
// whole response body or file.
Response with_reply_body(Response response, Reply reply);

}
