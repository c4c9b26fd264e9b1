#pragma once

// How execute_request reads curl's failures. Include only from .cpp files.

#include "support/curl/curl.h"

namespace korvane::http::curl {

using korvane::curl::append;
using korvane::curl::Easy;
using korvane::curl::make_easy;
using korvane::curl::Slist;

enum class FailureKind {
    // The request could not be made from its parts (URL curl refuses, bad option).
    Builder,
    // Anything on the wire: connect, resolve, TLS, time-out, read/write.
    Transport,
};

// Maps curl's codes onto the two kinds the client reports.
inline FailureKind failure_kind(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
        return FailureKind::Builder;
    default:
        return FailureKind::Transport;
    }
}

}
