#pragma once

// How git_http_request reads curl's failures. Include only from .cpp files.

#include "support/curl/curl.h"

namespace korvane::git_http::curl {

using korvane::curl::append;
using korvane::curl::Easy;
using korvane::curl::make_easy;
using korvane::curl::Slist;

// The step of an exchange that a failure belongs to, in the words the page
// is given ("builder error", "error sending request", …).
enum class FailureKind {
    Builder,
    Send,
    Redirect,
    Body,
};

inline FailureKind failure_kind(CURLcode code, bool final_head_received, long redirects_followed)
{
    switch (code) {
    case CURLE_TOO_MANY_REDIRECTS:
        return FailureKind::Redirect;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return redirects_followed > 0 ? FailureKind::Redirect : FailureKind::Builder;
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
        return FailureKind::Builder;
    default:
        return final_head_received ? FailureKind::Body : FailureKind::Send;
    }
}

}
