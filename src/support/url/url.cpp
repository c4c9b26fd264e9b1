#include "support/url/url.h"

#include "support/url/parser.h"

namespace korvane::url {

// https://url.spec.whatwg.org/#special-scheme
std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return {};
}

// https://url.spec.whatwg.org/#is-special
bool URL::is_special() const
{
    return m_scheme == "http" || m_scheme == "https" || m_scheme == "ws" || m_scheme == "wss"
        || m_scheme == "ftp" || m_scheme == "file";
}

std::optional<std::uint16_t> URL::port_or_default() const
{
    if (m_port)
        return m_port;
    return default_port(m_scheme);
}

// https://url.spec.whatwg.org/#url-path-serializer
std::string URL::path() const
{
    // 1. An opaque path is kept as its single string.
    if (m_has_opaque_path)
        return m_path_segments.empty() ? std::string() : m_path_segments.front();
    // 2. Otherwise each segment is preceded by "/".
    std::string output;
    for (auto const& segment : m_path_segments) {
        output += '/';
        output += segment;
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string URL::serialize(ExcludeFragment exclude_fragment) const
{
    // 1. The scheme and ":".
    std::string output = m_scheme;
    output += ':';
    // 2. The authority, when there is a host.
    if (m_host) {
        output += "//";
        if (!m_username.empty() || !m_password.empty()) {
            output += m_username;
            if (!m_password.empty()) {
                output += ':';
                output += m_password;
            }
            output += '@';
        }
        output += *m_host;
        if (m_port) {
            output += ':';
            output += std::to_string(*m_port);
        }
    }
    // 3. "/." keeps a host-less path starting with "//" from reading as an authority.
    if (!m_host && !m_has_opaque_path && m_path_segments.size() > 1 && m_path_segments.front().empty())
        output += "/.";
    // 4. The path.
    output += path();
    // 5. The query.
    if (m_query) {
        output += '?';
        output += *m_query;
    }
    // 6. The fragment.
    if (exclude_fragment == ExcludeFragment::No && m_fragment) {
        output += '#';
        output += *m_fragment;
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-url-origin
// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
std::string URL::origin() const
{
    if (m_scheme == "blob") {
        // A blob URL without an entry takes the origin of the URL in its path, when that
        // is an http(s) URL; anything else is opaque.
        auto inner = Parser::parse(path());
        if (inner.is_ok() && (inner->scheme() == "http" || inner->scheme() == "https"))
            return inner->origin();
        return "null";
    }
    if (m_scheme == "ftp" || m_scheme == "http" || m_scheme == "https" || m_scheme == "ws" || m_scheme == "wss") {
        std::string output = m_scheme + "://" + m_host.value_or(std::string());
        if (m_port) {
            output += ':';
            output += std::to_string(*m_port);
        }
        return output;
    }
    // "file" and every other scheme give an opaque origin.
    return "null";
}

}
