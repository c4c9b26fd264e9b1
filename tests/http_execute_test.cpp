#include "fixtures/http_test_helpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::http {
namespace {

using testing::echo_of;
using testing::escape;
using testing::request;
using testing::Servers;
using testing::to_hex;

KeyValue row(std::string key, std::string value, bool enabled = true)
{
    return { std::move(key), std::move(value), enabled };
}

// A port on which nothing listens: bound but never listening, so the kernel
// refuses connections and no other test can take it meanwhile.
struct RefusingPort {
    RefusingPort()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(fd); }
    int fd;
    int port;
};

TEST(HttpExecute, the_request_goes_out_as_the_caller_wrote_it_and_nothing_more)
{
    Servers servers;
    auto payload = request("get", servers.url("/echo?x=1"));
    payload.headers = {
        row("X-A", "1"),
        row("x-a", "2"),
        row("X-Tab", "a\tb"),
        row("X-Empty", ""),
        // Ignored rows are never checked.
        row("bad name", "x", false),
        row("", "x\n"),
    };
    auto response = execute_request(payload);
    ASSERT_EQ(response.status, 200) << response.error.value_or("");
    EXPECT_EQ(response.request_method, "GET");
    auto echo = echo_of(response);
    EXPECT_EQ(echo.method, "GET");
    EXPECT_EQ(echo.path, "/echo?x=1");
    EXPECT_EQ(echo.count("x-a"), 1u);
    EXPECT_EQ(echo.header("x-a"), "2");
    EXPECT_EQ(echo.header("x-tab"), "a\tb");
    EXPECT_EQ(echo.header("x-empty"), "");
    EXPECT_EQ(echo.header("accept"), "*/*");
    for (auto const* absent : { "user-agent", "accept-encoding", "expect", "content-type", "content-length", "bad name" })
        EXPECT_FALSE(echo.header(absent)) << absent;

    payload.headers = { row("Accept", "application/json") };
    echo = echo_of(execute_request(payload));
    EXPECT_EQ(echo.count("accept"), 1u);
    EXPECT_EQ(echo.header("accept"), "application/json");

    // Large bodies go out at once too, without an "Expect: 100-continue" of curl's own.
    payload = request("PUT", servers.url("/echo"));
    payload.body_type = "raw";
    payload.body = std::string(2 << 20, 'b');
    echo = echo_of(execute_request(payload));
    EXPECT_FALSE(echo.header("expect"));
    EXPECT_EQ(echo.body.size(), size_t(2 << 20));
}

TEST(HttpExecute, proxy_settings_of_the_environment_are_ignored)
{
    Servers servers;
    RefusingPort proxy;
    auto proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port);
    for (auto const* name : { "http_proxy", "HTTPS_PROXY", "ALL_PROXY" })
        setenv(name, proxy_url.c_str(), 1);
    unsetenv("no_proxy");
    auto response = execute_request(request("GET", servers.url("/echo")));
    for (auto const* name : { "http_proxy", "HTTPS_PROXY", "ALL_PROXY" })
        unsetenv(name);
    EXPECT_EQ(response.status, 200) << response.error.value_or("");
}

TEST(HttpExecute, methods_are_upper_cased_and_extension_methods_pass)
{
    Servers servers;
    struct Case {
        char const* method;
        char const* sent;
    };
    Case const cases[] = { { "get", "GET" }, { "query", "QUERY" }, { "Delete", "DELETE" }, { "patch", "PATCH" }, { "OPTIONS", "OPTIONS" } };
    for (auto const& row : cases) {
        auto response = execute_request(request(row.method, servers.url("/echo")));
        ASSERT_EQ(response.status, 200) << row.method << " " << response.error.value_or("");
        EXPECT_EQ(echo_of(response).method, row.sent);
        EXPECT_EQ(response.request_method, row.sent);
    }
    auto head = execute_request(request("head", servers.url("/echo")));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.request_method, "HEAD");
    // A HEAD with a body must neither wait for a response body nor leave its own unsent.
    auto payload = request("HEAD", servers.url("/echo"));
    payload.body_type = "raw";
    payload.body = "x";
    payload.timeout_ms = 3000;
    EXPECT_EQ(execute_request(payload).status, 200);
}

TEST(HttpExecute, the_body_type_chooses_the_content_type_unless_the_caller_set_one)
{
    Servers servers;
    struct Case {
        char const* body_type;
        std::optional<std::string> body;
        std::optional<std::string> callers_type;
        std::optional<std::string> sent_type;
        std::string sent_body;
    };
    Case const cases[] = {
        { "json", "{\"a\":1}", {}, "application/json", "{\"a\":1}" },
        { "graphql", "{}", {}, "application/json", "{}" },
        { "html", "<p>", {}, "text/html", "<p>" },
        { "xml", "<a/>", {}, "application/xml", "<a/>" },
        { "x-www-form-urlencoded", "a=1&b=2", {}, "application/x-www-form-urlencoded", "a=1&b=2" },
        { "raw", "plain caf\xC3\xA9", {}, {}, "plain caf\xC3\xA9" },
        { "text", "t", {}, {}, "t" },
        // An empty body sends nothing, not even the Content-Type.
        { "json", "", {}, {}, "" },
        { "json", std::nullopt, {}, {}, "" },
        { "none", "ignored", {}, {}, "" },
        { "json", "{}", "application/vnd.api+json", "application/vnd.api+json", "{}" },
        { "JSON", "{}", {}, {}, "{}" },
    };
    for (auto const& row : cases) {
        auto payload = request("POST", servers.url("/echo"));
        payload.body_type = row.body_type;
        payload.body = row.body;
        if (row.callers_type)
            payload.headers = { { "Content-Type", *row.callers_type, true } };
        auto response = execute_request(payload);
        ASSERT_EQ(response.status, 200) << response.error.value_or("");
        auto echo = echo_of(response);
        auto note = std::string(row.body_type) + " " + row.body.value_or("(absent)");
        EXPECT_EQ(echo.count("content-type"), row.sent_type ? 1u : 0u) << note;
        EXPECT_EQ(echo.header("content-type"), row.sent_type) << note;
        EXPECT_EQ(echo.body, row.sent_body) << note;
        EXPECT_EQ(echo.header("content-length"), std::to_string(row.sent_body.size())) << note;
    }
}

TEST(HttpExecute, a_success_record_carries_status_headers_cookies_and_timing)
{
    Servers servers;
    auto url = servers.url("/status/201?cookie=a%3D1%3B%20Path%3D%2F&cookie=b%3D2&header=X-Foo%3A1&header=X-Foo%3A2&body=hi");
    auto response = execute_request(request("GET", url));
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.status_text, "Created");
    EXPECT_EQ(response.headers["x-foo"], "1, 2");
    EXPECT_EQ(response.headers["content-length"], "2");
    EXPECT_FALSE(response.headers.contains("set-cookie"));
    ASSERT_EQ(response.set_cookies.size(), 2u);
    EXPECT_EQ(response.set_cookies[0].url, url);
    EXPECT_EQ(response.set_cookies[0].value, "a=1; Path=/");
    EXPECT_EQ(response.set_cookies[1].value, "b=2");
    EXPECT_EQ(response.final_url, url);
    EXPECT_EQ(response.body, "hi");
    EXPECT_EQ(response.size_bytes, 2u);
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.request_method, "GET");
    EXPECT_EQ(response.timing.total_ms, response.duration_ms);
    EXPECT_FALSE(response.timing.dns_ms);
    ASSERT_TRUE(response.timing.ttfb_ms);
    EXPECT_EQ(*response.timing.connect_ms, *response.timing.ttfb_ms > 0 ? *response.timing.ttfb_ms - 1 : 0);

    std::vector<std::string> keys;
    auto record = to_json(response);
    for (auto const& [key, value] : record.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "status", "status_text", "headers", "set_cookies", "final_url", "body", "size_bytes", "duration_ms", "timing", "error", "request_method" }));

    EXPECT_EQ(execute_request(request("GET", servers.url("/status/599"))).status_text, "Unknown");
    EXPECT_EQ(execute_request(request("GET", servers.url("/status/418"))).status_text, "I'm a teapot");
}

TEST(HttpExecute, response_bodies_are_decoded_by_byte_order_mark_then_charset)
{
    Servers servers;
    struct Case {
        char const* note;
        std::string bytes;
        char const* type;
        std::string text;
    };
    Case const cases[] = {
        { "ISO-8859-1 by charset", "caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9" },
        { "UTF-16LE by its mark", std::string("\xFF\xFEh\0i\0", 6), "text/plain", "hi" },
        { "UTF-16BE by its mark, over the charset", std::string("\xFE\xFF\0h\0i", 6), "text/plain; charset=iso-8859-1", "hi" },
        { "UTF-8 mark removed", "\xEF\xBB\xBFok", "text/plain", "ok" },
        { "malformed UTF-8 becomes U+FFFD", "a\xFF" "b", "application/json", "a\xEF\xBF\xBD" "b" },
    };
    for (auto const& row : cases) {
        auto response = execute_request(request("GET", servers.url("/bytes?hex=" + to_hex(row.bytes) + "&type=" + escape(row.type))));
        EXPECT_EQ(response.body, row.text) << row.note;
        // The size is of the decoded text, not of the bytes received.
        EXPECT_EQ(response.size_bytes, row.text.size()) << row.note;
    }
}

TEST(HttpExecute, each_failure_category_has_its_exact_detail)
{
    Servers servers;
    RefusingPort refusing;
    auto refused_url = "http://127.0.0.1:" + std::to_string(refusing.port) + "/x";
    struct Case {
        char const* note;
        HttpRequestPayload payload;
        char const* category;
        std::string detail;
        bool has_method;
    };
    auto with_header = [&](KeyValue header) {
        auto payload = request("GET", servers.url("/echo"));
        payload.headers = { row("X-Ok", "1"), std::move(header) };
        return payload;
    };
    auto with_timeout = [&](std::string url, std::uint64_t timeout) {
        auto payload = request("GET", std::move(url));
        payload.timeout_ms = timeout;
        return payload;
    };
    // "Client Error" needs curl to fail making a handle, which cannot be provoked from outside.
    Case const cases[] = {
        { "empty method", request("", servers.url("/echo")), "Invalid Method", "invalid HTTP method", false },
        { "method with a blank", request("GE T", servers.url("/echo")), "Invalid Method", "invalid HTTP method", false },
        { "header name with a blank", with_header(row("X Bad", "1")), "Header Error", "invalid HTTP header name", false },
        { "header name not ASCII", with_header(row("X-\xC3\xA9", "1")), "Header Error", "invalid HTTP header name", false },
        { "header value with a line feed", with_header(row("X-Bad", "a\nb")), "Header Error", "failed to parse header value", false },
        { "header value with NUL", with_header(row("X-Bad", std::string("a\0b", 3))), "Header Error", "failed to parse header value", false },
        { "relative URL", request("GET", "/echo"), "Invalid URL", "Invalid URL: relative URL without a base", false },
        { "empty host", request("GET", "http://"), "Invalid URL", "Invalid URL: empty host", false },
        { "port out of range", request("GET", "http://127.0.0.1:99999/"), "Invalid URL", "Invalid URL: invalid port number", false },
        { "NUL in the host", request("GET", std::string("http://a\0b/", 11)), "Invalid URL", "Invalid URL: invalid domain character", false },
        { "refused connection", request("GET", refused_url), "Request Failed", "error sending request for url (" + refused_url + ")", true },
        { "a scheme other than http and https", request("GET", "ftp://127.0.0.1/file"), "Request Failed", "builder error for url (ftp://127.0.0.1/file)", true },
        { "a file URL", request("GET", "file:///etc/passwd"), "Request Failed", "builder error for url (file:///etc/passwd)", true },
        { "a zero time-out has run out at once", with_timeout(servers.url("/echo"), 0), "Request Failed", "error sending request for url (" + servers.url("/echo") + ")", true },
        { "a time-out before the head", with_timeout(servers.url("/slow?ms=3000"), 300), "Request Failed", "error sending request for url (" + servers.url("/slow?ms=3000") + ")", true },
        { "a connection closed without an answer", request("GET", servers.url("/drop")), "Request Failed", "error sending request for url (" + servers.url("/drop") + ")", true },
        { "an unresolvable redirect", request("GET", servers.url("/status/302?location=http%3A%2F%2F%5Bbad")), "Redirect Error", "Invalid redirect Location: invalid IPv6 address", true },
        { "too many redirects", request("GET", servers.url("/loop")), "Too Many Redirects", "Exceeded 20 redirects", true },
    };
    for (auto const& row : cases) {
        auto response = execute_request(row.payload);
        EXPECT_EQ(response.status, 0) << row.note;
        EXPECT_EQ(response.status_text, row.category) << row.note;
        EXPECT_EQ(response.error, row.detail) << row.note;
        EXPECT_EQ(response.request_method.has_value(), row.has_method) << row.note;
        EXPECT_TRUE(response.headers.empty()) << row.note;
        EXPECT_FALSE(response.final_url) << row.note;
        EXPECT_EQ(response.body, "") << row.note;
        EXPECT_FALSE(response.timing.ttfb_ms) << row.note;
    }
}

TEST(HttpExecute, a_failure_in_the_final_body_still_reports_the_response)
{
    Servers servers;
    struct Case {
        char const* note;
        std::string path;
        std::uint64_t timeout;
    };
    Case const cases[] = {
        { "the server closes early", "/truncated", 10000 },
        { "the time-out runs out while the body arrives", "/slow-body?ms=3000", 500 },
    };
    for (auto const& row : cases) {
        auto payload = request("GET", servers.url(row.path));
        payload.timeout_ms = row.timeout;
        auto response = execute_request(payload);
        EXPECT_EQ(response.status, 200) << row.note;
        EXPECT_EQ(response.status_text, "OK") << row.note;
        EXPECT_FALSE(response.headers.empty()) << row.note;
        EXPECT_EQ(response.final_url, servers.url(row.path)) << row.note;
        EXPECT_EQ(response.error, "request or response body error for url (" + servers.url(row.path) + ")") << row.note;
        EXPECT_EQ(response.body, "") << row.note;
        EXPECT_EQ(response.size_bytes, 0u) << row.note;
        EXPECT_FALSE(response.timing.ttfb_ms) << row.note;
        EXPECT_FALSE(response.timing.connect_ms) << row.note;
        EXPECT_EQ(response.request_method, "GET") << row.note;
    }
}

TEST(HttpExecute, the_time_out_counts_for_each_send_separately)
{
    Servers servers;
    // Two hops of 400 ms each under a 700 ms time-out: together longer, each shorter.
    auto second = "/status/200?delay=400&body=done";
    auto payload = request("GET", servers.url("/status/302?delay=400&location=" + escape(second)));
    payload.timeout_ms = 700;
    auto response = execute_request(payload);
    EXPECT_EQ(response.status, 200) << response.error.value_or("");
    EXPECT_EQ(response.body, "done");
    EXPECT_GE(response.duration_ms, 700u);

    // The largest time-out there is means no practical limit, not an overflow.
    payload = request("GET", servers.url("/echo"));
    payload.timeout_ms = 18446744073709551615ull;
    EXPECT_EQ(execute_request(payload).status, 200);
}

TEST(HttpExecute, certificates_are_checked_unless_ignore_ssl_is_set)
{
    Servers servers(true);
    auto url = servers.https_url("/echo");
    auto checked = execute_request(request("GET", url));
    EXPECT_EQ(checked.status_text, "Request Failed");
    EXPECT_EQ(checked.error, "error sending request for url (" + url + ")");

    auto payload = request("GET", url);
    payload.ignore_ssl = true;
    auto accepted = execute_request(payload);
    EXPECT_EQ(accepted.status, 200) << accepted.error.value_or("");
    EXPECT_EQ(echo_of(accepted).method, "GET");
}

// Collects what the code under test writes to standard error.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        char name[] = "/tmp/korvane-stderr-XXXXXX";
        m_file = mkstemp(name);
        unlink(name);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file, STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    std::string text()
    {
        restore();
        std::string all;
        char buffer[4096];
        lseek(m_file, 0, SEEK_SET);
        for (ssize_t count; (count = read(m_file, buffer, sizeof buffer)) > 0;)
            all.append(buffer, static_cast<size_t>(count));
        return all;
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
    }
    int m_file = -1;
    int m_saved = -1;
};

TEST(HttpExecute, diagnostic_lines_name_the_request_each_redirect_and_the_final_answer)
{
    Servers servers;
    auto port = std::to_string(servers.port());
    auto typed = "http://user:hunter2@127.0.0.1:" + port + "/status/302?cookie=sess%3Dzq9&location=%2Fecho";
    std::string text;
    {
        StandardErrorCapture capture;
        auto payload = request("post", typed);
        payload.body_type = "json";
        payload.body = "{\"k\":\"caf\xC3\xA9\"}";
        payload.headers = { row("Authorization", "Bearer topsecret"), row("Cookie", "mine=1") };
        execute_request(payload);
        // A redirect status without a Location is final but writes no final line.
        execute_request(request("GET", servers.url("/status/301")));
        execute_request(request("", servers.url("/echo")));
        text = capture.text();
    }
    // The relative Location keeps the user information; the log still hides the password.
    auto final_url = "http://user:***@127.0.0.1:" + port + "/echo";
    EXPECT_EQ(text,
        "[korvane-http] POST http://user:***@127.0.0.1:" + port + "/status/302?cookie=sess%3Dzq9&location=%2Fecho (body_type=json, body_len=13)\n"
        "[korvane-http] redirect 302 \xE2\x86\x92 " + final_url + " (cookies so far: 1)\n"
        "[korvane-http] final 200 " + final_url + " set_cookies=1\n"
        "[korvane-http] GET " + servers.url("/status/301") + " (body_type=none, body_len=0)\n");
    // Header values, cookies and bodies never reach the log.
    for (auto const* secret : { "topsecret", "mine=1", "caf", "hunter2" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}
}
