/*
 * Starts the real program with KORVANE_RESPONSE_BODY_LIMIT set to 4 MiB and sends execute_request
 * calls to a local HTTP server that serves bodies of a chosen size. Each case either expects the
 * failure record the host gives for an oversized body, or a normal status with a body of an exact
 * length. Each case is followed by a plain /echo request, which shows that the host still answers
 * after a body was cut off.
 */
#include "fixtures/serve_process.h"
#include "support/loopback_server.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace korvane {
namespace {

using namespace korvane::testing;

constexpr int limit_mib = 4;
// 4 << 20 = 4,194,304 bytes. This value is given to the program and is also the body size the
// exact-limit cases expect.
constexpr std::uint64_t limit_bytes = std::uint64_t(limit_mib) << 20;

// The real program with a response limit of a few MiB, so a body past it
// needs no more than that.
class ExecuteRequestLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set only while ServeProcess starts, so the started program reads it, and
        // it is removed again so later tests in this process do not inherit it.
        setenv("KORVANE_RESPONSE_BODY_LIMIT", std::to_string(limit_bytes).c_str(), 1);
        m_host = std::make_unique<ServeProcess>();
        unsetenv("KORVANE_RESPONSE_BODY_LIMIT");
    }

    Json send(std::string const& method, std::string const& url)
    {
        Json payload { { "method", method }, { "url", url }, { "headers", Json::array() }, { "body_type", "none" }, { "timeout_ms", 30000 }, { "ignore_ssl", false } };
        auto answer = invoke(*m_host, { { "cmd", "execute_request" }, { "args", { { "payload", payload } } } });
        // The dump is cut to 400 characters so that a failure with a large body in the answer
        // stays readable.
        EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 400);
        return answer["value"];
    }

    // Declared before m_host, so the target server is constructed before the program starts and
    // destroyed after it stops.
    LoopbackServer m_target { { "{python}", "{fixtures}/http_server.py" } };
    std::unique_ptr<ServeProcess> m_host;
};

TEST_F(ExecuteRequestLimits, a_body_past_the_limit_gives_a_failure_record_and_the_host_goes_on)
{
    // over is 5, which is one MiB past the limit.
    auto const over = std::to_string(limit_mib + 1);
    struct Case {
        char const* name;
        std::string method;
        std::string path;
        // 0: the failure record; otherwise the status, with `size` body bytes when given.
        int status;
        std::optional<std::uint64_t> size;
    };
    // Each row pairs a request with the expected outcome. Sizes are given in MiB and counted in
    // bytes, so an exact-limit row expects 4,194,304 bytes.
    Case const cases[] = {
        { "a Content-Length past the limit ends the call at the head", "GET", "/big?mb=" + over, 0, 0 },
        { "a chunked body stops where it passes the limit", "GET", "/big?chunked=1&mb=" + over, 0, 0 },
        { "a body of exactly the limit is kept whole", "GET", "/big?mb=" + std::to_string(limit_mib), 200, limit_bytes },
        { "a chunked body of exactly the limit too", "GET", "/big?chunked=1&mb=" + std::to_string(limit_mib), 200, limit_bytes },
        // HEAD announces the length of a body it never sends.
        { "a HEAD answer announcing more has no body to hold", "HEAD", "/big?mb=" + over, 200, 0 },
        // The body of a followed redirect is drained, not kept.
        { "a redirect's large body is not held", "GET", "/big?location=%2Fecho&mb=" + over, 200, std::nullopt },
    };
    for (auto const& row : cases) {
        auto url = m_target.url(row.path);
        auto record = send(row.method, url);
        // Status 0 marks the failure record, which carries an error text in place of the body and
        // headers.
        if (row.status == 0) {
            EXPECT_EQ(record["status"], 0) << row.name;
            EXPECT_EQ(record["status_text"], "Request Failed") << row.name;
            // With a limit of 4194304 the expected text is "response body larger than 4194304
            // bytes for url (" followed by the URL and ")".
            EXPECT_EQ(record["error"], "response body larger than " + std::to_string(limit_bytes) + " bytes for url (" + url + ")") << row.name;
            EXPECT_EQ(record["request_method"], row.method) << row.name;
            // Compared by size: a failing body would fill the output.
            EXPECT_EQ(record["body"].get<std::string>().size(), 0u) << row.name;
            EXPECT_EQ(record["size_bytes"], 0) << row.name;
            EXPECT_TRUE(record["final_url"].is_null()) << row.name;
            EXPECT_EQ(record["headers"], Json::object()) << row.name;
        } else {
            EXPECT_EQ(record["status"], row.status) << row.name << ": " << record["error"];
            EXPECT_TRUE(record["error"].is_null()) << row.name << ": " << record["error"];
            // The redirect row gives no size. Its body is whatever the followed URL answered, so
            // only the status and the absence of an error are checked.
            if (row.size) {
                auto const& body = record["body"].get_ref<std::string const&>();
                EXPECT_EQ(record["size_bytes"], *row.size) << row.name;
                EXPECT_EQ(body.size(), *row.size) << row.name;
                // Every served byte is 'x', so a single search shows that no byte was lost or
                // altered.
                EXPECT_EQ(body.find_first_not_of('x'), std::string::npos) << row.name;
            }
        }
        // The host still answers the next call.
        auto next = send("GET", m_target.url("/echo"));
        EXPECT_EQ(next["status"], 200) << row.name;
    }
}

}
}
