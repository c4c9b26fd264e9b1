/*
 * Checks how `execute_request` uses connections, against a server that numbers every accepted
 * connection and records which connection carried each request. Every call must open its own
 * connection and close it before returning. This must hold for calls made one after another and
 * for calls made from many threads at once.
 */
#include "fixtures/connection_counting_server.h"
#include "http/execute_request.h"

#include <atomic>
#include <gtest/gtest.h>

namespace korvane::http {
namespace {

using testing::ConnectionCountingServer;

// A bodiless GET with a 10-second timeout, enough for the local server.
HttpRequestPayload get(std::string url)
{
    HttpRequestPayload payload;
    payload.method = "GET";
    payload.url = std::move(url);
    payload.body_type = "none";
    payload.timeout_ms = 10000;
    return payload;
}

TEST(HttpConnections, every_call_opens_its_own_connection_and_closes_it_when_done)
{
    struct Case {
        char const* name;
        std::vector<std::string> calls;
        // The connection of each request the server saw.
        std::vector<int> expected;
    };
    // /hop leads to a second request within the same call, which may reuse that call's connection.
    Case const cases[] = {
        { "calls one after another never share a connection", { "/a", "/b", "/c" }, { 0, 1, 2 } },
        { "the hops of one call may share one", { "/hop" }, { 0, 0 } },
        { "but not with the next call", { "/hop", "/hop" }, { 0, 0, 1, 1 } },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        ConnectionCountingServer server;
        for (auto const& path : test.calls) {
            auto response = execute_request(get(server.url(path)));
            ASSERT_EQ(response.status, 200) << response.error.value_or("");
        }
        // Waits until the server has seen every connection close, so `closed` can be compared with
        // `accepted`.
        auto seen = server.when_all_closed();
        EXPECT_EQ(seen.request_connections, test.expected);
        EXPECT_EQ(seen.closed, seen.accepted) << "a connection was left open after its call";
    }
}

TEST(HttpConnections, calls_on_many_threads_at_once_keep_to_their_own_connections)
{
    ConnectionCountingServer server;
    constexpr int threads = 8;
    constexpr int calls_each = 10;
    std::vector<std::thread> callers;
    std::atomic<int> succeeded { 0 };
    for (int index = 0; index < threads; ++index) {
        callers.emplace_back([&] {
            for (int call = 0; call < calls_each; ++call) {
                if (execute_request(get(server.url("/hop"))).status == 200)
                    ++succeeded;
            }
        });
    }
    for (auto& caller : callers)
        caller.join();
    auto seen = server.when_all_closed();
    EXPECT_EQ(succeeded.load(), threads * calls_each);
    // Each /hop call counts as a single accepted connection, so exactly one connection per call is
    // expected.
    EXPECT_EQ(seen.accepted, threads * calls_each);
    EXPECT_EQ(seen.closed, seen.accepted);
}

}
}
