#pragma once

#include "host/serve/http_server.h"

#include <optional>
#include <string>

namespace korvane::host::serve {

// What a request must show to be let in: the host and origin of this
// transport's own port, and the run's token for every /ipc/ endpoint.
struct AccessRules {
    std::string port;
    std::string token;
};

// Everything that can refuse a request without reading its body, so a
// refused call runs nothing: 403 for a foreign Host or Origin, 405 for a
// wrong method, 401 for a missing or wrong token, 404 for an unknown /ipc/
// path. No refusal when the request may go on; authenticated when it showed
// the token.
Admission check_access(Request const& request, AccessRules const& rules);

}
