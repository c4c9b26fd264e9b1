// The curl exchange both HTTP clients stand on, against the loopback fixture:
// how response heads are read from curl's header lines, and how each way an
// exchange can end is reported.

#include "fixtures/http_test_helpers.h"
#include "support/curl/exchange.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using korvane::curl::Client;
using korvane::curl::HeaderFields;
using korvane::curl::Outcome;
using korvane::curl::Request;
using korvane::curl::ResponseHead;
using korvane::curl::Settings;
using korvane::http::testing::to_hex;

// One record per on_head call. `followed` marks a head that curl went on past to follow a
// redirect.
struct SeenHead {
    std::uint16_t status;
    HeaderFields headers;
    bool followed;
};

// Keeps what arrives; stops at the head or at the body when asked to.
class Recorder final : public korvane::curl::Receiver {
public:
    // Returning false from on_head or on_body asks the exchange to stop, which it reports as
    // Outcome::Stopped.
    bool stop_at_head = false;
    bool stop_at_body = false;
    std::vector<SeenHead> heads;
    std::string body;

    bool on_head(ResponseHead head, bool followed) override
    {
        // The head is recorded before the stop decision, so a head the receiver stops at is still
        // counted.
        heads.push_back({ head.status, std::move(head.headers), followed });
        return !stop_at_head;
    }
    bool on_body(std::string_view bytes) override
    {
        // A body can arrive in several calls, so chunks are appended.
        body += bytes;
        return !stop_at_body;
    }
};

struct Fixture {
    korvane::testing::LoopbackServer server { { "{python}", "{fixtures}/http_server.py" } };
};

// A single loopback server, started on the first call and shared by every test in the process.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Leaving max_redirects unset means a redirect is not followed, as the unfollowed case below
// shows.
Settings settings(std::uint64_t timeout_ms, std::optional<long> max_redirects = std::nullopt)
{
    Settings settings;
    settings.timeout_ms = timeout_ms;
    settings.max_redirects = max_redirects;
    return settings;
}

// An empty header set shared by every request get builds.
HeaderFields const no_fields;

Request get(std::string const& url)
{
    // A plain GET with no body and no proxy headers, and nothing withheld.
    return { .method = "GET", .url = url, .headers = no_fields, .proxy_headers = nullptr, .withheld = {}, .body = std::nullopt };
}

// A new Client per call, so no connection or effective URL carries over between cases. The
// defaults are a 10 s time-out and no redirects.
Outcome run(std::string const& url, Recorder& recorder, Settings const& with = settings(10000))
{
    auto client = Client::create();
    EXPECT_TRUE(client.has_value());
    return client->exchange(with, get(url), recorder);
}

TEST(CurlExchange, heads_are_read_from_curls_lines_as_they_arrived)
{
    struct Case {
        char const* name;
        std::string answer;
        std::uint16_t status;
        HeaderFields headers;
        std::string body;
    };
    // Each answer is sent back byte for byte by the server's /raw path. It is hex-encoded into the
    // query so CR, LF and blanks pass the URL intact. "   Kept As Is \t" trims to "Kept As Is".
    // The two spellings of X-Case stay separate and in arrival order. "one" plus the folded " \t
    // two" joins to "one two".
    Case const cases[] = {
        { "an interim 100 head is passed over", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, { { "Content-Length", "2" } }, "ok" },
        { "names as received, values without the blanks around them", "HTTP/1.1 201 Created\r\nX-Case:   Kept As Is \t\r\nx-case: second\r\nContent-Length: 0\r\n\r\n", 201,
            { { "X-Case", "Kept As Is" }, { "x-case", "second" }, { "Content-Length", "0" } }, "" },
        { "a folded line joins its field with one space", "HTTP/1.1 200 OK\r\nX-Folded: one\r\n \t two\r\nContent-Length: 0\r\n\r\n", 200, { { "X-Folded", "one two" }, { "Content-Length", "0" } }, "" },
        { "trailers of a chunked body are no part of the head", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Late\r\n\r\n2\r\nok\r\n0\r\nX-Late: yes\r\n\r\n", 200,
            { { "Transfer-Encoding", "chunked" }, { "Trailer", "X-Late" } }, "ok" },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.name);
        Recorder recorder;
        auto outcome = run(fixture().server.url("/raw?hex=" + to_hex(item.answer)), recorder);
        EXPECT_EQ(outcome, Outcome::Complete);
        // Exactly one head per case, so the interim 100 head and the chunked trailers must not
        // produce a second.
        ASSERT_EQ(recorder.heads.size(), 1u);
        EXPECT_EQ(recorder.heads[0].status, item.status);
        EXPECT_EQ(recorder.heads[0].headers, item.headers);
        EXPECT_FALSE(recorder.heads[0].followed);
        EXPECT_EQ(recorder.body, item.body);
    }
}

TEST(CurlExchange, redirects_curl_follows_are_marked_and_the_last_head_is_final)
{
    Recorder recorder;
    auto client = Client::create();
    ASSERT_TRUE(client.has_value());
    // The location decodes to "/status/200?body=landed". "body=skipped" is the body of the 302
    // itself.
    auto url = fixture().server.url("/status/302?location=%2Fstatus%2F200%3Fbody%3Dlanded&body=skipped");
    EXPECT_EQ(client->exchange(settings(10000, 5), get(url), recorder), Outcome::Complete);
    // Both heads reach the receiver: the 302 marked as followed, then the final 200. The body and
    // effective_url come only from the last response.
    ASSERT_EQ(recorder.heads.size(), 2u);
    EXPECT_EQ(recorder.heads[0].status, 302);
    EXPECT_TRUE(recorder.heads[0].followed);
    EXPECT_EQ(recorder.heads[1].status, 200);
    EXPECT_FALSE(recorder.heads[1].followed);
    EXPECT_EQ(recorder.body, "landed");
    EXPECT_EQ(client->effective_url(), fixture().server.url("/status/200?body=landed"));

    // Without redirects on, the same answer is the final one, body and all.
    Recorder unfollowed;
    // run leaves redirects off, so the 302 is final and its own body is delivered.
    EXPECT_EQ(run(url, unfollowed), Outcome::Complete);
    ASSERT_EQ(unfollowed.heads.size(), 1u);
    EXPECT_FALSE(unfollowed.heads[0].followed);
    EXPECT_EQ(unfollowed.body, "skipped");
}

TEST(CurlExchange, each_way_an_exchange_fails_is_named_by_the_step_that_failed)
{
    auto const& server = fixture().server;
    auto const following = settings(10000, 3);
    struct Case {
        char const* name;
        std::string url;
        Settings settings;
        bool stop_at_head;
        bool stop_at_body;
        Outcome outcome;
    };
    // Outcomes are grouped by where the exchange ended: before any head, inside the body, while
    // building the request, in a redirect, or by the receiver's choice. Port 1 has nothing
    // listening. The NUL URL is 17 characters plus a NUL and "x", 19 in all, given with an
    // explicit length so the NUL is kept. A 3000 ms body against a 500 ms time-out runs out after
    // the head. The two-megabyte body lets the receiver stop at its first chunk.
    Case const cases[] = {
        { "nothing answers", "http://127.0.0.1:1/", settings(10000), false, false, Outcome::FailedBeforeHead },
        { "a zero time-out has run out before anything is sent", server.url("/status/200"), settings(0), false, false, Outcome::FailedBeforeHead },
        { "the connection closes without an answer", server.url("/drop"), settings(10000), false, false, Outcome::FailedBeforeHead },
        { "the body ends short of its length", server.url("/truncated"), settings(10000), false, false, Outcome::FailedInBody },
        { "the time runs out in the body", server.url("/slow-body?ms=3000"), settings(500), false, false, Outcome::FailedInBody },
        { "a scheme curl may not send", "ftp://127.0.0.1/", settings(10000), false, false, Outcome::BuilderFailure },
        { "a URL holding a NUL", std::string("http://127.0.0.1/\0x", 19), settings(10000), false, false, Outcome::BuilderFailure },
        { "one redirect too many", server.url("/loop?n=0"), following, false, false, Outcome::RedirectFailed },
        { "a redirect to a scheme curl may not send", server.url("/status/302?location=ftp%3A%2F%2F127.0.0.1%2F"), following, false, false, Outcome::RedirectFailed },
        { "the receiver stops at the head", server.url("/status/200?body=abc"), settings(10000), true, false, Outcome::Stopped },
        { "the receiver stops in the body", server.url("/big?mb=2"), settings(10000), false, true, Outcome::Stopped },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.name);
        Recorder recorder;
        recorder.stop_at_head = item.stop_at_head;
        recorder.stop_at_body = item.stop_at_body;
        EXPECT_EQ(run(item.url, recorder, item.settings), item.outcome);
    }
}

}
