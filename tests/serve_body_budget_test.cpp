/*
 * Tests the HTTP server's two body limits over raw sockets: a maximum for any one request and a
 * budget shared by all bodies still being received. The server gets a 1 MiB budget and a 2 MiB
 * maximum. Each test writes request heads by hand, sometimes holding back the body, to see which
 * requests are refused before their bodies are read. It also checks that a finished request gives
 * its share of the budget back.
 */
#include "fixtures/serve_process.h"
#include "host/serve/http_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <string>

namespace korvane {
namespace {

using namespace korvane::testing;
using host::serve::HttpServer;
using host::serve::Limits;
using host::serve::Request;
using host::serve::Response;

// 1 << 20 is 1048576 bytes, largest_body is twice that and share is 614400 bytes. One share fits
// the budget, but two together (1228800) do not.
constexpr std::size_t budget = 1 << 20;
constexpr std::size_t largest_body = 2 << 20;
constexpr std::size_t share = 600 << 10;

// The transport's server with a small budget, answering each request with
// the size of the body it got.
std::unique_ptr<HttpServer> start_server()
{
    Limits limits;
    limits.body_budget_bytes = budget;
    limits.max_body_bytes = largest_body;
    // Port 0 is passed and the tests read the real port back through port(). Errors throw rather
    // than assert, because gtest's ASSERT macros only work in functions returning void.
    auto server = HttpServer::create(0, limits);
    if (server.is_error())
        throw std::runtime_error(server.error());
    auto started = server.release_value();
    started->start({}, [](Request const& request) {
        Response response;
        response.body = "got " + std::to_string(request.body.size());
        return response;
    });
    return started;
}

std::string head(int port, std::size_t length)
{
    // Connection: close lets the answer be read to the end of the stream. Content-Length announces
    // a body that the caller may send later or not at all.
    return "POST /ipc/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

Answer read_answer(int fd)
{
    // The predicate never reports the answer complete, so reading is left to run until the stream
    // ends.
    auto answer = parse_answer(read_until(fd, [](std::string const&) { return false; }));
    close(fd);
    return answer;
}

TEST(ServeBodyBudget, bodies_are_refused_before_they_are_read_when_they_would_pass_a_limit)
{
    auto server = start_server();
    int const port = server->port();
    struct Case {
        char const* name;
        std::size_t length;
        int status;
        std::string body;
    };
    // budget + 1 (1048577) is under the 2 MiB maximum, so it is refused with 503 for the budget.
    // largest_body + 1 is over both limits and gets 413.
    Case const cases[] = {
        { "a body within the budget is read whole", share, 200, "got " + std::to_string(share) },
        { "a body larger than the budget can never be held", budget + 1, 503,
            "the request bodies being received would take more than " + std::to_string(budget) + " bytes; try again later" },
        { "a body larger than any request may send", largest_body + 1, 413, "request body larger than " + std::to_string(largest_body) + " bytes" },
    };
    for (auto const& row : cases) {
        int fd = connect_to(port);
        send_all(fd, head(port, row.length));
        // Only a body within the limits is sent; the others are answered without it.
        if (row.status == 200)
            send_all(fd, std::string(row.length, 'b'));
        auto answer = read_answer(fd);
        EXPECT_EQ(answer.status, row.status) << row.name;
        EXPECT_EQ(answer.body, row.body) << row.name;
    }
}

TEST(ServeBodyBudget, bodies_in_progress_share_the_budget_and_give_it_back)
{
    auto server = start_server();
    int const port = server->port();
    // Two bodies of more than half the budget each, neither sent whole yet:
    // whichever the server takes second is refused at once.
    int first = connect_to(port);
    int second = connect_to(port);
    send_all(first, head(port, share) + std::string(share / 2, 'b'));
    send_all(second, head(port, share));
    pollfd ready[] = { { first, POLLIN, 0 }, { second, POLLIN, 0 } };
    ASSERT_GT(poll(ready, 2, 20000), 0);
    // Only the refused connection has anything to read yet; the taken one is still waiting for the
    // rest of its body.
    bool const first_refused = ready[0].revents != 0;
    int refused = first_refused ? first : second;
    int taken = first_refused ? second : first;
    auto refusal = read_answer(refused);
    EXPECT_EQ(refusal.status, 503);

    // The second socket has sent none of its body and the first has sent half of its body. Either
    // way, what is sent here brings the taken request to exactly share bytes.
    send_all(taken, std::string(first_refused ? share : share / 2, 'b'));
    auto answer = read_answer(taken);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "got " + std::to_string(share));

    // The share of a finished request is free again.
    int again = connect_to(port);
    // Sent whole, this body needs the share the finished request gave back; with that share still
    // held, 614400 more bytes would pass the budget.
    send_all(again, head(port, share) + std::string(share, 'b'));
    EXPECT_EQ(read_answer(again).body, "got " + std::to_string(share));
}

}
}
