#include "fixtures/http_test_helpers.h"
#include "http/redirects.h"
#include "support/url/parser.h"

#include <gtest/gtest.h>

namespace korvane::http {
namespace {

using testing::echo_of;
using testing::escape;
using testing::next_trace;
using testing::request;
using testing::Servers;

// A traced fixture path answering `status` with a Location and Set-Cookie fields.
std::string hop(int status, std::string const& location, std::vector<std::string> const& cookies = {})
{
    auto path = "/status/" + std::to_string(status) + "?trace=1&location=" + escape(location);
    for (auto const& cookie : cookies)
        path += "&cookie=" + escape(cookie);
    return path;
}

url::URL parse(std::string const& text)
{
    auto parsed = url::Parser::parse(text);
    if (parsed.is_error())
        throw std::runtime_error(text + ": " + parsed.error());
    return parsed.release_value();
}

TEST(HttpRedirects, method_and_body_change_by_status)
{
    Servers servers;
    struct Case {
        int status;
        char const* method;
        char const* next_method;
        bool keeps_body;
    };
    Case const cases[] = {
        { 301, "GET", "GET", false },
        { 302, "HEAD", "HEAD", false },
        { 301, "POST", "GET", false },
        { 302, "POST", "GET", false },
        { 302, "DELETE", "GET", false },
        { 303, "POST", "GET", false },
        { 303, "HEAD", "GET", false },
        { 303, "PUT", "GET", false },
        { 307, "PUT", "PUT", true },
        { 307, "POST", "POST", true },
        { 308, "PATCH", "PATCH", true },
    };
    for (auto const& row : cases) {
        auto note = std::to_string(row.status) + " after " + row.method;
        auto payload = request(row.method, servers.url(hop(row.status, "/echo?trace=1")));
        bool with_body = std::string(row.method) != "GET" && std::string(row.method) != "HEAD";
        if (with_body) {
            payload.body_type = "json";
            payload.body = "{\"n\":1}";
            payload.headers = { { "Content-Type", "application/json; v=2", true }, { "X-Keep", "1", true } };
        }
        auto response = execute_request(payload);
        // The reported method is the first send's, whatever the hops became.
        EXPECT_EQ(response.request_method, row.method) << note;
        EXPECT_EQ(response.final_url, servers.url("/echo?trace=1")) << note;
        next_trace(servers);
        auto second = next_trace(servers);
        EXPECT_EQ(second.method, row.next_method) << note;
        if (!with_body)
            continue;
        EXPECT_EQ(second.header("x-keep"), "1") << note;
        if (row.keeps_body) {
            EXPECT_EQ(second.body, "{\"n\":1}") << note;
            EXPECT_EQ(second.header("content-type"), "application/json; v=2") << note;
        } else {
            EXPECT_EQ(second.body, "") << note;
            EXPECT_FALSE(second.header("content-type")) << note;
            EXPECT_FALSE(second.header("content-length")) << note;
        }
    }
}

TEST(HttpRedirects, statuses_that_are_not_followed_end_the_exchange)
{
    Servers servers;
    struct Case {
        char const* note;
        std::string path;
        int status;
    };
    Case const cases[] = {
        { "302 without a Location", "/status/302?body=stay", 302 },
        { "301 with an empty Location", "/status/301?location=&body=stay", 301 },
        { "300 is final", "/status/300?location=%2Fecho&body=stay", 300 },
        { "305 is final", "/status/305?location=%2Fecho&body=stay", 305 },
    };
    for (auto const& row : cases) {
        auto response = execute_request(request("GET", servers.url(row.path)));
        EXPECT_EQ(response.status, row.status) << row.note;
        EXPECT_EQ(response.body, "stay") << row.note;
        EXPECT_EQ(response.final_url, servers.url(row.path)) << row.note;
        EXPECT_FALSE(response.error) << row.note;
    }
}

TEST(HttpRedirects, a_redirect_whose_body_breaks_off_is_followed_all_the_same)
{
    Servers servers;
    auto response = execute_request(request("GET", servers.url("/truncated?location=%2Fecho")));
    EXPECT_EQ(response.status, 200) << response.error.value_or("");
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.final_url, servers.url("/echo"));
}

TEST(HttpRedirects, an_absolute_path_location_stays_on_the_same_origin)
{
    Servers servers;
    auto response = execute_request(request("GET", servers.url("/status/302?location=%2Fecho%3Fnext")));
    EXPECT_EQ(response.final_url, servers.url("/echo?next"));
    EXPECT_EQ(echo_of(response).path, "/echo?next");
}

TEST(HttpRedirects, credentials_are_dropped_once_the_origin_changes)
{
    Servers servers;
    auto localhost = "http://localhost:" + std::to_string(servers.port());
    struct Case {
        char const* note;
        std::vector<std::string> chain; // every URL after the first; each redirects to the next itself
        std::vector<bool> kept;         // per later send: do the credentials still travel?
    };
    Case const cases[] = {
        { "same origin, another path", { servers.url("/echo?trace=1") }, { true } },
        { "another port, then back", { servers.second_url(hop(302, servers.url("/echo?trace=1"))), servers.url("/echo?trace=1") }, { false, false } },
        { "another host name for the same address", { localhost + "/echo?trace=1" }, { false } },
    };
    for (auto const& row : cases) {
        auto payload = request("GET", servers.url(hop(307, row.chain.front())));
        payload.headers = { { "Authorization", "Bearer t", true }, { "Proxy-Authorization", "Basic p", true }, { "Cookie", "mine=1", true }, { "X-Other", "o", true } };
        auto response = execute_request(payload);
        EXPECT_EQ(response.status, 200) << row.note << ": " << response.error.value_or("");
        auto first = next_trace(servers);
        EXPECT_EQ(first.header("authorization"), "Bearer t") << row.note;
        for (size_t i = 0; i < row.kept.size(); ++i) {
            auto later = next_trace(servers);
            EXPECT_EQ(later.header("authorization").has_value(), row.kept[i]) << row.note << " hop " << i + 1;
            EXPECT_EQ(later.header("proxy-authorization").has_value(), row.kept[i]) << row.note << " hop " << i + 1;
            EXPECT_EQ(later.header("cookie").has_value(), row.kept[i]) << row.note << " hop " << i + 1;
            EXPECT_EQ(later.header("x-other"), "o") << row.note;
        }
    }
}

TEST(HttpRedirects, origin_comparison_counts_a_missing_port_as_the_default)
{
    struct Case {
        char const* from;
        char const* to;
        bool kept;
    };
    Case const cases[] = {
        { "http://h/a", "http://h:80/b", true },
        { "https://h/", "https://h:443/x", true },
        { "http://h/", "https://h/", false },
        { "http://h/", "http://h:8080/", false },
        { "http://h/", "http://g/", false },
    };
    for (auto const& row : cases) {
        HeaderMap headers;
        headers.set("authorization", "a");
        headers.set("proxy-authorization", "p");
        headers.set("cookie", "c");
        headers.set("accept", "x");
        drop_credentials_on_origin_change(parse(row.from), parse(row.to), headers);
        EXPECT_EQ(headers.contains("authorization"), row.kept) << row.from << " -> " << row.to;
        EXPECT_EQ(headers.contains("proxy-authorization"), row.kept) << row.from << " -> " << row.to;
        EXPECT_EQ(headers.contains("cookie"), row.kept) << row.from << " -> " << row.to;
        EXPECT_TRUE(headers.contains("accept"));
    }
}

TEST(HttpRedirects, received_cookies_are_replayed_on_later_hops)
{
    Servers servers;
    auto echo = std::string("/echo?trace=1");
    struct Case {
        char const* note;
        std::string first_path;
        std::vector<KeyValue> headers;
        std::vector<std::optional<std::string>> cookie_per_send;
    };
    Case const cases[] = {
        { "attributes are not replayed", hop(302, echo, { "sid=1; Path=/; HttpOnly" }), {}, { std::nullopt, "sid=1" } },
        { "the caller's Cookie leads and does not grow", hop(302, hop(302, echo), { "b=2" }), { { "Cookie", "a=1", true } }, { "a=1", "a=1; b=2", "a=1; b=2" } },
        { "the first cookie of a name wins", hop(302, hop(302, echo, { "sid=2" }), { "sid=1" }), {}, { std::nullopt, "sid=1", "sid=1" } },
        { "a bare flag is never replayed", hop(302, echo, { "flag; Secure", "=empty", "ok=1" }), {}, { std::nullopt, "ok=1" } },
        { "an expired cookie is still replayed in the call", hop(302, echo, { "gone=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT" }), {}, { std::nullopt, "gone=1" } },
    };
    for (auto const& row : cases) {
        auto payload = request("GET", servers.url(row.first_path));
        payload.headers = row.headers;
        auto response = execute_request(payload);
        EXPECT_EQ(response.status, 200) << row.note;
        for (size_t i = 0; i < row.cookie_per_send.size(); ++i) {
            auto seen = next_trace(servers);
            EXPECT_EQ(seen.header("cookie"), row.cookie_per_send[i]) << row.note << ", send " << i;
            EXPECT_LE(seen.count("cookie"), 1u) << row.note;
        }
    }
}

TEST(HttpRedirects, secure_cookies_travel_to_https_only)
{
    Servers servers(true);
    auto set = std::vector<std::string> { "s=1; Secure", "p=1" };
    struct Case {
        char const* note;
        std::string target;
        std::string cookie;
    };
    Case const cases[] = {
        { "to https", servers.https_url("/echo?trace=1"), "s=1; p=1" },
        // Another port of the same host: a host-only cookie still matches.
        { "to http", servers.second_url("/echo?trace=1"), "p=1" },
    };
    for (auto const& row : cases) {
        auto payload = request("GET", servers.https_url(hop(302, row.target, set)));
        payload.ignore_ssl = true;
        auto response = execute_request(payload);
        ASSERT_EQ(response.status, 200) << row.note << ": " << response.error.value_or("");
        next_trace(servers);
        EXPECT_EQ(next_trace(servers).header("cookie"), row.cookie) << row.note;
        ASSERT_EQ(response.set_cookies.size(), 2u);
        EXPECT_EQ(response.set_cookies[0].url, servers.https_url(hop(302, row.target, set)));
    }
}

TEST(HttpRedirects, domain_cookies_reach_the_domain_and_its_subdomains_only)
{
    Servers servers;
    auto at = [&](std::string const& host, std::string const& path) { return "http://" + host + ":" + std::to_string(servers.port()) + path; };
    auto echo = std::string("/echo?trace=1");
    // a.site.localhost sets a domain cookie and a host-only one, then the chain visits
    // a sibling, the domain itself, a host outside it, and the setter again.
    auto chain = at("a.site.localhost", hop(302, at("b.site.localhost", hop(302, at("site.localhost", hop(302, at("other.localhost", hop(302, at("A.SITE.localhost", echo)))))))
        , { "d=1; Domain=.Site.Localhost", "h=1" }));
    auto response = execute_request(request("GET", chain));
    ASSERT_EQ(response.status, 200) << response.error.value_or("");
    std::optional<std::string> const expected[] = { std::nullopt, "d=1", "d=1", std::nullopt, "d=1; h=1" };
    for (auto const& cookie : expected)
        EXPECT_EQ(next_trace(servers).header("cookie"), cookie);

    // The same cookie set by a host outside the domain is never replayed.
    response = execute_request(request("GET", at("evil.localhost", hop(302, at("site.localhost", echo), { "d=1; Domain=site.localhost" }))));
    ASSERT_EQ(response.status, 200);
    next_trace(servers);
    EXPECT_FALSE(next_trace(servers).header("cookie"));
}

TEST(HttpRedirects, the_cookie_step_follows_the_replay_rules)
{
    struct Case {
        char const* note;
        std::vector<SetCookieEntry> cookies;
        char const* target;
        std::optional<std::string> own;
        std::optional<std::string> sent;
    };
    Case const cases[] = {
        { "host-only match ignores letter case", { { "http://Example.com/", "a=1" } }, "http://EXAMPLE.com/x", {}, "a=1" },
        { "host-only never reaches a sibling", { { "http://a.example.com/", "a=1" } }, "http://b.example.com/", {}, {} },
        { "a domain reaches siblings and itself", { { "http://a.example.com/", "a=1; domain=.example.com" } }, "http://example.com/", {}, "a=1" },
        { "the last Domain counts", { { "http://a.example.com/", "a=1; Domain=other.com; Domain=example.com" } }, "http://b.example.com/", {}, "a=1" },
        { "a Domain the setter is outside of", { { "http://example.org/", "a=1; Domain=example.com" } }, "http://example.com/", {}, {} },
        { "a public suffix as Domain is refused", { { "http://a.example.com/", "a=1; Domain=com" } }, "http://b.other.com/", {}, {} },
        { "a multi-label public suffix is refused", { { "http://a.example.co.uk/", "a=1; Domain=.co.uk" } }, "http://b.example.co.uk/", {}, {} },
        { "an empty Domain is refused", { { "http://a.example.com/", "a=1; Domain=" } }, "http://a.example.com/", {}, {} },
        { "Secure needs https", { { "https://h/", "a=1; SECURE" } }, "http://h/", {}, {} },
        { "Secure over https", { { "https://h/", "a=1; Secure" } }, "https://h/", {}, "a=1" },
        { "a pair is trimmed, its inside untouched", { { "http://h/", " \xC2\xA0 a = 1 2 ; Path=/" } }, "http://h/", {}, "a = 1 2" },
        { "an entry whose URL does not parse is skipped", { { "not a url", "a=1" }, { "http://h/", "b=2" } }, "http://h/", {}, "b=2" },
        { "no pairs leaves the caller's Cookie alone", { { "http://g/", "a=1" } }, "http://h/", "mine=1", "mine=1" },
        { "pairs follow the caller's Cookie", { { "http://h/", "a=1" }, { "http://h/", "b=2" } }, "http://h/", "mine=1", "mine=1; a=1; b=2" },
        { "a control byte drops the Cookie field", { { "http://h/", "a=1\x01" } }, "http://h/", "mine=1", {} },
    };
    for (auto const& row : cases) {
        HeaderMap carried;
        carried.set("accept", "x");
        if (row.own)
            carried.set("cookie", *row.own);
        auto fields = apply_cookie_header(carried, row.cookies, parse(row.target));
        std::optional<std::string> sent;
        size_t count = 0;
        for (auto const& [name, value] : fields) {
            if (name == "cookie") {
                sent = value;
                ++count;
            }
        }
        EXPECT_EQ(sent, row.sent) << row.note;
        EXPECT_LE(count, 1u) << row.note;
    }
}

TEST(HttpRedirects, twenty_one_sends_end_in_too_many_redirects_with_every_cookie)
{
    Servers servers;
    auto response = execute_request(request("POST", servers.url("/loop")));
    EXPECT_EQ(response.status_text, "Too Many Redirects");
    EXPECT_EQ(response.error, "Exceeded 20 redirects");
    EXPECT_EQ(response.request_method, "POST");
    ASSERT_EQ(response.set_cookies.size(), 21u);
    for (int n = 0; n <= 20; ++n) {
        EXPECT_EQ(response.set_cookies[n].value, "c" + std::to_string(n) + "=" + std::to_string(n) + "; Path=/");
        EXPECT_EQ(response.set_cookies[n].url, servers.url(n == 0 ? "/loop" : "/loop?n=" + std::to_string(n)));
    }
}

}
}
