#pragma once

#include "http/records.h"

namespace korvane::http {

// Sends one request, following redirects itself. Blocks the calling thread
// until the exchange ends; never fails: problems become failure records.
HttpResponsePayload execute_request(HttpRequestPayload payload);

}
