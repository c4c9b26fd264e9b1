// Probes of the test transport as a hostile local caller would send them,
// against the real program.

#include "fixtures/serve_process.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using namespace korvane::testing;

// `levels` objects inside each other, `{"a":{"a":…1…}}`: the shape whose
// copy took the most stack per level.
std::string nested_objects(std::size_t levels)
{
    std::string text;
    text.reserve(levels * 6 + 1);
    for (std::size_t level = 0; level < levels; ++level)
        text += "{\"a\":";
    text += "1";
    text.append(levels, '}');
    return text;
}

Json ok(Json value) { return { { "ok", true }, { "value", std::move(value) } }; }
Json refused(std::string const& text) { return { { "ok", false }, { "error", text } }; }

class TransportHardening : public ::testing::Test {
protected:
    Answer post(std::string const& target, std::string const& body)
    {
        return request(m_server, "POST", target, { { "X-Korvane-Token", m_server.token() } }, body);
    }

    // The host still answers an ordinary call.
    void expect_answering(std::string const& after)
    {
        EXPECT_EQ(invoke(m_server, { { "cmd", "plugin:app|name" } }), ok("Korvane")) << "after " << after;
    }

    ServeProcess m_server;
};

TEST_F(TransportHardening, arguments_nested_deeper_than_the_bound_are_refused_and_the_host_keeps_answering)
{
    // The bound counts the levels of `args` itself: `{"event":…,"payload":P}`
    // is one level more than P.
    auto emit = [](std::size_t args_levels) {
        return "{\"cmd\":\"plugin:event|emit\",\"args\":{\"event\":\"deep\",\"payload\":" + nested_objects(args_levels - 1) + "}}";
    };
    auto const too_deep = [](char const* command) { return refused(std::string("invalid args `args` for command `") + command + "`: nesting deeper than 512 levels"); };
    struct Case {
        char const* name;
        std::string target;
        std::string body;
        int status;
        Json answer;
        // For accepted emits: the payload the event stream must carry.
        std::optional<std::size_t> delivered_levels;
    };
    Case const cases[] = {
        { "100,000 levels to a service command", "/ipc/invoke", "{\"cmd\":\"plugin:path|join\",\"args\":{\"paths\":[" + nested_objects(100'000) + "]}}", 200, too_deep("join"), {} },
        { "100,000 levels to a native command", "/ipc/invoke", "{\"cmd\":\"execute_request\",\"args\":{\"payload\":" + nested_objects(100'000) + "}}", 200, too_deep("execute_request"), {} },
        { "100,000 levels before the command's name", "/ipc/invoke", "{\"args\":" + nested_objects(100'000) + ",\"cmd\":\"git_http_request\"}", 200, too_deep("git_http_request"), {} },
        // The permission check and the lookup still come first.
        { "deep arguments to an unknown command", "/ipc/invoke", "{\"cmd\":\"nope\",\"args\":" + nested_objects(100'000) + "}", 200, refused("Command nope not found"), {} },
        { "deep arguments to a command not allowed", "/ipc/invoke", "{\"cmd\":\"plugin:window|set_size\",\"args\":" + nested_objects(100'000) + "}", 200, refused("Command plugin:window|set_size not allowed by ACL"), {} },
        { "100,000 levels outside the arguments", "/ipc/invoke", "{\"cmd\":\"plugin:app|name\",\"window\":" + nested_objects(100'000) + "}", 400,
            refused("the body must not hold nesting deeper than 512 levels outside \"args\""), {} },
        { "100,000 levels of dialog answers", "/ipc/test/dialog", "{\"answers\":[" + nested_objects(100'000) + "]}", 400,
            refused("the body must be {\"answers\":[…]} without nesting deeper than 512 levels"), {} },
        // Brackets inside a string are text, however many.
        { "deep JSON inside a string", "/ipc/invoke", "{\"cmd\":\"plugin:path|join\",\"args\":{\"paths\":[\"" + std::string(100'000, '[') + "\"]}}", 200,
            ok(std::string(100'000, '[')), {} },
        { "arguments 511 levels deep", "/ipc/invoke", emit(511), 200, ok(nullptr), 510 },
        { "arguments 512 levels deep", "/ipc/invoke", emit(512), 200, ok(nullptr), 511 },
        { "arguments 513 levels deep", "/ipc/invoke", emit(513), 200, too_deep("emit"), {} },
    };

    int stream = connect_to(m_server.port());
    send_all(stream, "GET /ipc/events?token=" + m_server.token() + " HTTP/1.1\r\nHost: " + m_server.host() + "\r\n\r\n");
    read_until(stream, [](std::string const& text) { return text.find(": connected\n\n") != std::string::npos; });
    for (auto const& row : cases) {
        auto answer = post(row.target, row.body);
        EXPECT_EQ(answer.status, row.status) << row.name;
        EXPECT_EQ(Json::parse(answer.body), row.answer) << row.name;
        if (row.delivered_levels) {
            // The whole value went through, not a truncated one.
            auto text = read_until(stream, [](std::string const& text) { return text.find("data: ") != std::string::npos && text.ends_with("\n\n"); });
            auto at = text.find("data: ") + 6;
            EXPECT_EQ(Json::parse(text.substr(at, text.find('\n', at) - at))["payload"], Json::parse(nested_objects(*row.delivered_levels))) << row.name;
        }
        expect_answering(row.name);
    }
    close(stream);
    // The refused answers queued nothing: the next dialog answers as cancelled.
    EXPECT_EQ(invoke(m_server, { { "cmd", "plugin:dialog|save" }, { "args", { { "options", Json::object() } } } }), ok(nullptr));
}

// Whether the host ended the connection: the end of the stream, or a reset
// when it closed with bytes of ours still unread.
bool is_closed_by_host(int fd)
{
    char byte;
    auto count = recv(fd, &byte, 1, MSG_DONTWAIT);
    return count == 0 || (count < 0 && errno == ECONNRESET);
}

TEST_F(TransportHardening, connections_without_the_token_cannot_keep_the_page_out)
{
    std::string const head = "POST /ipc/invoke HTTP/1.1\r\nHost: " + m_server.host() + "\r\nContent-Type: application/json\r\n";
    struct Case {
        char const* name;
        int connections;
        // Silent ones send nothing at all; the others a byte of a request head a second.
        bool trickle;
    };
    // More silent connections than the host keeps waiting, so the oldest make room.
    Case const cases[] = {
        { "300 connections trickling a request head", 300, true },
        { "600 silent connections", 600, false },
    };
    for (auto const& row : cases) {
        std::vector<int> slow;
        for (int index = 0; index < row.connections; ++index)
            slow.push_back(connect_to(m_server.port()));
        auto trickle = [&](size_t at) {
            for (int fd : slow) {
                if (row.trickle)
                    send(fd, head.data() + at % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        };
        trickle(0);

        // The page's call is answered while they are all open (the fixture
        // waits up to its usual time-out).
        expect_answering(row.name);

        // The host ends every one of them at its head deadline, however it
        // trickles; it would have kept them for two minutes.
        std::vector<bool> closed(slow.size(), false);
        size_t left = slow.size();
        auto const started = std::chrono::steady_clock::now();
        auto next_byte = started + std::chrono::seconds(1);
        for (size_t at = 1; left > 0 && std::chrono::steady_clock::now() - started < std::chrono::minutes(1);) {
            if (std::chrono::steady_clock::now() >= next_byte) {
                trickle(at++);
                next_byte += std::chrono::seconds(1);
            }
            std::vector<pollfd> open;
            for (size_t index = 0; index < slow.size(); ++index) {
                if (!closed[index])
                    open.push_back({ slow[index], POLLIN, 0 });
            }
            poll(open.data(), open.size(), 200);
            for (size_t index = 0; index < slow.size(); ++index) {
                if (!closed[index] && is_closed_by_host(slow[index])) {
                    closed[index] = true;
                    --left;
                }
            }
        }
        EXPECT_EQ(left, 0u) << row.name << ": connections still open after a minute";
        for (int fd : slow)
            close(fd);
        expect_answering(row.name);
    }
}

TEST_F(TransportHardening, only_connections_that_showed_the_token_count_against_the_connection_cap)
{
    // Each answers a call and stays open, as the page's kept-alive connections do.
    std::string const call = R"({"cmd":"plugin:app|name"})";
    auto request_text = [&](char const* connection) {
        return "POST /ipc/invoke HTTP/1.1\r\nHost: " + m_server.host() + "\r\nX-Korvane-Token: " + m_server.token() + "\r\nConnection: " + connection
            + "\r\nContent-Length: " + std::to_string(call.size()) + "\r\n\r\n" + call;
    };
    auto answered = [](std::string const& text) {
        auto head_end = text.find("\r\n\r\n");
        return head_end != std::string::npos && text.size() >= head_end + 4 + std::stoul(text.substr(text.find("Content-Length: ") + 16));
    };
    std::vector<int> kept;
    for (int index = 0; index < 256; ++index) {
        kept.push_back(connect_to(m_server.port()));
        send_all(kept.back(), request_text("keep-alive"));
        ASSERT_EQ(parse_answer(read_until(kept.back(), answered)).status, 200) << "connection " << index;
    }
    // One more with the token finds the cap reached.
    auto beyond = raw(m_server.port(), request_text("close"));
    EXPECT_EQ(beyond.status, 503);
    EXPECT_EQ(beyond.body, "too many connections");
    // One without it is not counted: the page's assets still load.
    EXPECT_EQ(request(m_server, "GET", "/").status, 200);

    close(kept.back());
    kept.pop_back();
    // The slot is free again once the host has seen that one go.
    Answer again;
    for (int attempt = 0; attempt < 200 && again.status != 200; ++attempt) {
        again = raw(m_server.port(), request_text("close"));
        if (again.status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(again.status, 200);
    for (int fd : kept)
        close(fd);
}

}
}
