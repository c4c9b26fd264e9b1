#pragma once

#include "host/serve/http_server.h"

#include <string>

// The transport's own answers, as opposed to the assets.
namespace korvane::host::serve {

Response json_response(int status, std::string body);

// {"ok":false,"error":text}
Response refusal(int status, std::string const& text);

// A 405 names the methods the path takes.
Response with_allow(Response response, char const* methods);

}
