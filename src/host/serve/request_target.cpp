/*
 * Splits a request target into its path and reads single query parameters, decoding them as form
 * data.
 */
#include "host/serve/request_target.h"

#include "support/url/percent_encoding.h"

#include <algorithm>

namespace korvane::host::serve {

std::string_view path_of(std::string const& target)
{
    return std::string_view(target).substr(0, target.find_first_of("?#"));
}

std::optional<std::string> query_parameter(std::string_view target, std::string_view name)
{
    auto question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    auto query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        auto equals = pair.find('=');
        // The first pair whose name matches wins: for "a=1&b" and name b, the first pair is
        // skipped and b matches with an empty value.
        if (pair.substr(0, equals) != name)
            continue;
        std::string raw(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        // Plus turns into space before percent decoding, so an encoded %2B still yields a literal
        // plus.
        std::replace(raw.begin(), raw.end(), '+', ' ');
        return url::percent_decode(raw);
    }
    return {};
}

}
