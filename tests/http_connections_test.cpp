#include "http/execute_request.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::http {
namespace {

// A keep-alive HTTP/1.1 server that tells which connection each request came
// on and when each connection was closed by the client. "/hop" answers 302 to
// "/end" on the same server; everything else 200.
class ConnectionCountingServer {
public:
    ConnectionCountingServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { accept_loop(); });
    }

    ~ConnectionCountingServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        ::close(m_listener);
        for (auto& thread : m_connections)
            thread.join();
    }

    std::string url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    struct Seen {
        // The connection of each request, numbered from 0 in accept order.
        std::vector<int> request_connections;
        int accepted = 0;
        int closed = 0;
    };

    // Once every accepted connection was closed by the client, or after a
    // bound that only a fault reaches.
    Seen when_all_closed()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_seen.accepted > 0 && m_seen.closed == m_seen.accepted; });
        return m_seen;
    }

private:
    void accept_loop()
    {
        while (true) {
            int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            int number;
            {
                std::lock_guard lock(m_mutex);
                number = m_seen.accepted++;
            }
            m_connections.emplace_back([this, client, number] { serve(client, number); });
        }
    }

    void serve(int client, int number)
    {
        std::string buffer;
        char chunk[4096];
        while (true) {
            auto end = buffer.find("\r\n\r\n");
            if (end == std::string::npos) {
                auto count = ::recv(client, chunk, sizeof chunk, 0);
                if (count <= 0)
                    break;
                buffer.append(chunk, static_cast<size_t>(count));
                continue;
            }
            auto hop = buffer.starts_with("GET /hop ");
            buffer.erase(0, end + 4);
            {
                std::lock_guard lock(m_mutex);
                m_seen.request_connections.push_back(number);
            }
            std::string answer = hop ? "HTTP/1.1 302 Found\r\nLocation: /end\r\nContent-Length: 0\r\n\r\n" : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(client);
        {
            std::lock_guard lock(m_mutex);
            ++m_seen.closed;
        }
        m_changed.notify_all();
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Seen m_seen;
};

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
    EXPECT_EQ(seen.accepted, threads * calls_each);
    EXPECT_EQ(seen.closed, seen.accepted);
}

}
}
