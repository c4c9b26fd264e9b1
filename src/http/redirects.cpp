/*
 * Adjusts the request between redirect hops. is_redirect_status picks the statuses that are
 * followed, and rewrite_for_redirect turns some hops into a bodiless GET.
 * drop_credentials_on_origin_change strips credential fields when scheme, host or port changes,
 * and apply_cookie_header rebuilds the Cookie field from the Set-Cookie values received so far.
 * Cookie matching reads only the Secure and Domain attributes and checks domains against the
 * public suffix list through libpsl.
 */
#include "http/redirects.h"

#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"
#include "support/text/unicode.h"
#include "support/url/parser.h"

#include <libpsl.h>

#include <set>

namespace korvane::http {

bool is_redirect_status(std::uint16_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void rewrite_for_redirect(std::uint16_t status, HopRequest& hop)
{
    // Example: a 302 after POST becomes GET, a 302 after HEAD stays HEAD, and a 307 or 308 never
    // changes method or body.
    bool to_get = status == 303 || ((status == 301 || status == 302) && hop.method != "GET" && hop.method != "HEAD");
    if (!to_get)
        return;
    hop.method = "GET";
    hop.body.reset();
    hop.body_type = "none";
    // With the body gone, the fields that described it go too.
    hop.headers.remove("content-type");
    hop.headers.remove("content-length");
}

void drop_credentials_on_origin_change(url::URL const& from, url::URL const& to, HeaderMap& headers)
{
    if (from.scheme() == to.scheme() && from.host() == to.host() && from.port_or_default() == to.port_or_default())
        return;
    headers.remove("authorization");
    headers.remove("proxy-authorization");
    headers.remove("cookie");
}

namespace {

bool is_host_within(std::string_view host, std::string_view domain)
{
    if (host == domain)
        return true;
    // The match must end at a dot: a.example.com is within example.com because index 1 is '.', but
    // badexample.com is not because index 2 is 'd'.
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// A Domain attribute naming a public suffix ("com", "co.uk") would let one
// site's cookie reach every other site under that suffix.
bool is_public_suffix(std::string const& domain)
{
    // The list is chosen once: the built-in one, or else the latest file that psl_latest finds.
    static psl_ctx_t const* context = [] {
        if (auto const* builtin = psl_builtin())
            return builtin;
        return static_cast<psl_ctx_t const*>(psl_latest(nullptr));
    }();
    // Without a list, or for an empty Domain, every domain counts as a suffix, so Domain cookies
    // are refused.
    if (domain.empty() || !context)
        return true;
    // Without the "*" rule an unlisted name ("localhost") is not a suffix.
    return psl_is_public_suffix2(context, domain.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

struct CookieFacts {
    std::string pair;
    std::string name;
    bool secure = false;
    std::optional<std::string> domain;
};

// The pair is the trimmed text before the first ';'. Attributes are lower-cased and leading dots
// are stripped from Domain, so Domain=.Example.com reads as example.com; a later Domain replaces
// an earlier one.
std::optional<CookieFacts> read_cookie(std::string_view value)
{
    CookieFacts facts;
    auto semicolon = value.find(';');
    facts.pair = std::string(text::trim_unicode_whitespace(value.substr(0, semicolon)));
    auto equals = facts.pair.find('=');
    // A pair without '=' or with an empty name is not a cookie.
    if (equals == std::string::npos)
        return {};
    facts.name = std::string(text::trim_unicode_whitespace(std::string_view(facts.pair).substr(0, equals)));
    if (facts.name.empty())
        return {};
    while (semicolon != std::string_view::npos) {
        auto start = semicolon + 1;
        semicolon = value.find(';', start);
        auto piece = text::to_ascii_lowercase(text::trim_unicode_whitespace(value.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start)));
        if (piece == "secure") {
            facts.secure = true;
        } else if (piece.starts_with("domain=")) {
            std::string_view domain = text::trim_unicode_whitespace(std::string_view(piece).substr(7));
            while (domain.starts_with('.'))
                domain.remove_prefix(1);
            facts.domain = std::string(domain);
        }
    }
    return facts;
}

}

HeaderFields apply_cookie_header(HeaderMap const& carried, std::vector<SetCookieEntry> const& cookies, url::URL const& target)
{
    auto target_host = text::to_ascii_lowercase(target.host().value_or(""));
    std::set<std::string> accepted_names;
    std::vector<std::string> pairs;
    // The first acceptable entry for a name wins; a later entry with the same name is skipped.
    for (auto const& entry : cookies) {
        auto origin = url::Parser::parse(entry.url);
        if (origin.is_error())
            continue;
        auto facts = read_cookie(entry.value);
        if (!facts || accepted_names.contains(facts->name))
            continue;
        if (facts->secure && target.scheme() != "https")
            continue;
        auto origin_host = text::to_ascii_lowercase(origin->host().value_or(""));
        // For a host-only cookie, the origin host must equal the target host after lower-casing.
        if (!facts->domain) {
            if (!origin->host() || origin_host != target_host)
                continue;
        } else {
            auto const& domain = *facts->domain;
            // For a Domain cookie, both the host that set it and the target must lie within the
            // domain, and the domain must not be a public suffix.
            if (is_public_suffix(domain) || !is_host_within(origin_host, domain) || !is_host_within(target_host, domain))
                continue;
        }
        accepted_names.insert(facts->name);
        pairs.push_back(std::move(facts->pair));
    }

    HeaderFields fields = carried.fields();
    if (pairs.empty())
        return fields;

    std::string cookie;
    // The carried Cookie value comes first, then the received pairs in list order.
    if (auto own = carried.get("cookie"))
        cookie = *own + "; ";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            cookie += "; ";
        cookie += pairs[i];
    }
    // Any carried cookie field is removed; when the combined value holds a forbidden byte, the
    // result has no cookie field at all.
    std::erase_if(fields, [](auto const& field) { return field.first == "cookie"; });
    if (!http_syntax::has_forbidden_field_value_byte(cookie))
        fields.emplace_back("cookie", std::move(cookie));
    return fields;
}

}
