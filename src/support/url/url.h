#pragma once

#include "support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::url {

// The serializer's "exclude fragment" flag: a request sends its URL without
// the fragment.
enum class ExcludeFragment {
    No,
    Yes,
};

// A parsed URL record of the WHATWG URL Standard.
// https://url.spec.whatwg.org/#concept-url
class URL {
public:
    std::string const& scheme() const { return m_scheme; }
    std::string const& username() const { return m_username; }
    std::string const& password() const { return m_password; }
    // The serialised host ("example.com", "127.0.0.1", "[::1]"); nothing when the URL has no host.
    std::optional<std::string> const& host() const { return m_host; }
    std::optional<std::uint16_t> port() const { return m_port; }
    // The port, or the scheme's default port when it has one.
    std::optional<std::uint16_t> port_or_default() const;
    bool has_opaque_path() const { return m_has_opaque_path; }
    std::string path() const;
    std::optional<std::string> const& query() const { return m_query; }
    std::optional<std::string> const& fragment() const { return m_fragment; }
    bool is_special() const;

    // https://url.spec.whatwg.org/#concept-url-serializer
    std::string serialize(ExcludeFragment exclude_fragment = ExcludeFragment::No) const;
    // https://url.spec.whatwg.org/#concept-url-origin, in its ASCII serialisation ("null" for opaque origins).
    std::string origin() const;

    // The parser fills these in.
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<std::string> m_host;
    std::optional<std::uint16_t> m_port;
    bool m_has_opaque_path = false;
    // An opaque path is held as its one string in m_path_segments[0].
    std::vector<std::string> m_path_segments;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// The scheme's default port (http 80, https 443, ws 80, wss 443, ftp 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

}
