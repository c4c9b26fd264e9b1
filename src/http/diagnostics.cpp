#include "http/diagnostics.h"

namespace korvane::http {

std::string redact_password(std::string_view url)
{
    // https://url.spec.whatwg.org/#scheme-state: the scheme ends at the first ":".
    auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return std::string(url);
    auto start = colon + 1;
    while (start < url.size() && (url[start] == '/' || url[start] == '\\'))
        ++start;
    // https://url.spec.whatwg.org/#authority-state: the authority ends at "/", "\", "?" or "#",
    // and its last "@" ends the user information.
    auto end = url.find_first_of("/\\?#", start);
    auto authority = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    auto separator = authority.substr(0, at).find(':');
    if (separator == std::string_view::npos || separator + 1 == at)
        return std::string(url);
    auto password_start = start + separator + 1;
    auto password_end = start + at;
    return std::string(url.substr(0, password_start)) + "***" + std::string(url.substr(password_end));
}

}
