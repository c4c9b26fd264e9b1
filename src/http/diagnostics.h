#pragma once

#include "support/result.h"
#include "support/url/url.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::http {

// What a log line may show of a URL: the password of its user information
// and the values of the query parameters named in `secret_query_names` (the
// API key a request's authentication put into the query) become "***".
// Which parts those are is decided by the URL parser, which reads the text
// without tabs and newlines, so they cannot hide a password from it.

// The URL text as typed, for the request's first line; `parsed` is the
// parser's result for that same text.
std::string redacted_typed_url(std::string_view typed, Result<url::URL> const& parsed, std::vector<std::string> const& secret_query_names);

// The serialised URL, for the redirect and final lines.
std::string redacted_url(url::URL const& url, std::vector<std::string> const& secret_query_names);

}
