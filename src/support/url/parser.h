#pragma once

#include "support/result.h"
#include "support/url/url.h"

#include <string>
#include <string_view>

namespace korvane::url {

// https://url.spec.whatwg.org/#concept-basic-url-parser
// Failures carry one of: "empty host", "invalid international domain name",
// "invalid port number", "invalid IPv4 address", "invalid IPv6 address",
// "invalid domain character", "relative URL without a base",
// "relative URL with a cannot-be-a-base base",
// "a cannot-be-a-base URL doesn’t have a host to set",
// "URLs more than 4 GB are not supported".
class Parser {
public:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Hostname,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    // Whether a host is parsed as a special URL's (a domain or an IP
    // address) or as an opaque host.
    enum class IsOpaque {
        No,
        Yes,
    };

    static Result<URL> parse(std::string_view input, URL const* base = nullptr);
    // https://url.spec.whatwg.org/#concept-host-parser; the result is the serialised host.
    static Result<std::string> parse_host(std::string_view input, IsOpaque is_opaque);
};

}
