/*
 * Runs the real program as a child process against a local HTTP test server and checks what it
 * writes to standard error while it executes requests. Each case sends one execute_request whose
 * URL hides credentials, smuggles a line break, carries terminal controls or exposes an API key.
 * The captured lines are compared exactly, the whole text is searched for both secrets, and no
 * line may begin with the forged log line. Standard error is read once before the loop to discard
 * startup output, so each case sees only its own lines.
 */
#include "fixtures/serve_process.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace korvane::testing;

// Splits on line feeds with getline, so a trailing line feed adds no empty final element and empty
// text gives an empty vector.
std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Each row is one execute_request sent to the real program; its standard
// error must hold exactly the expected lines and none of the secrets.
TEST(LogsHardening, log_lines_carry_no_secret_and_no_line_a_url_could_forge)
{
    // Every case URL uses this server's port, so all requests stay on the loopback interface.
    LoopbackServer target({ "{python}", "{fixtures}/http_server.py" });
    // Capture is what lets read_standard_error return the lines the host printed.
    ServeProcess host({}, StandardError::Capture);
    auto const authority = "127.0.0.1:" + std::to_string(target.port());
    auto const base = "http://" + authority;
    // The forged text has the exact shape of a real final line, so a raw line feed from the URL
    // reaching the log would produce a line starting with it.
    std::string const forged = "[korvane-http] final 200 http://forged.example/ set_cookies=0";

    struct Case {
        char const* name;
        std::string url;
        std::vector<std::string> secret_query_params;
        std::vector<std::string> lines;
    };
    // In the first row, the GET line shows the raw tab as \x09, while the final line shows the URL
    // as the parser normalized it; both mask the password as ***.
    Case const cases[] = {
        { "a tab inside the slashes hides the user information from a look at the raw text",
            "http:/\t/alice:PA55word@" + authority + "/echo", {},
            { "[korvane-http] GET http:/\\x09/alice:***@" + authority + "/echo (body_type=none, body_len=0)",
                "[korvane-http] final 200 http://alice:***@" + authority + "/echo set_cookies=0" } },
        { "a line feed after the scheme does the same",
            "http:\n//alice:PA55word@" + authority + "/echo", {},
            { "[korvane-http] GET http:\\x0A//alice:***@" + authority + "/echo (body_type=none, body_len=0)",
                "[korvane-http] final 200 http://alice:***@" + authority + "/echo set_cookies=0" } },
        { "a redirect keeps the user information, and its line masks it too",
            "http://alice:PA55word@" + authority + "/status/302?location=%2Fecho", {},
            { "[korvane-http] GET http://alice:***@" + authority + "/status/302?location=%2Fecho (body_type=none, body_len=0)",
                "[korvane-http] redirect 302 \xE2\x86\x92 http://alice:***@" + authority + "/echo (cookies so far: 0)",
                "[korvane-http] final 200 http://alice:***@" + authority + "/echo set_cookies=0" } },
        // The parser drops the line feed, so the request itself goes out.
        { "a line feed in the URL cannot start a line of its own",
            base + "/echo?x=1\n" + forged, {},
            { "[korvane-http] GET " + base + "/echo?x=1\\x0A" + forged + " (body_type=none, body_len=0)",
                "[korvane-http] final 200 " + base + "/echo?x=1[korvane-http]%20final%20200%20http://forged.example/%20set_cookies=0 set_cookies=0" } },
        { "terminal controls are written as escapes",
            base + "/echo?c=\x1B[2J\xC2\x9B", {},
            { "[korvane-http] GET " + base + "/echo?c=\\x1B[2J\\u009B (body_type=none, body_len=0)",
                "[korvane-http] final 200 " + base + "/echo?c=%1B[2J%C2%9B set_cookies=0" } },
        { "an API key the authentication put into the query is masked",
            base + "/echo?page=2&api_key=K3Ysecret", { "api_key" },
            { "[korvane-http] GET " + base + "/echo?page=2&api_key=*** (body_type=none, body_len=0)",
                "[korvane-http] final 200 " + base + "/echo?page=2&api_key=*** set_cookies=0" } },
        { "a plain URL is written as typed",
            base + "/echo", {},
            { "[korvane-http] GET " + base + "/echo (body_type=none, body_len=0)",
                "[korvane-http] final 200 " + base + "/echo set_cookies=0" } },
    };

    // Discards whatever the host logged before the first request.
    host.read_standard_error();
    for (auto const& row : cases) {
        Json payload { { "method", "GET" }, { "url", row.url }, { "headers", Json::array() }, { "body_type", "none" }, { "timeout_ms", 10000 }, { "ignore_ssl", false } };
        // The key is added only for rows that name parameters, so other rows send the payload
        // without it.
        if (!row.secret_query_params.empty())
            payload["secret_query_params"] = row.secret_query_params;
        auto answer = invoke(host, { { "cmd", "execute_request" }, { "args", { { "payload", payload } } } });
        // Every row must reach /echo and end in 200, including the redirect row, whose 302 is
        // followed.
        EXPECT_EQ(answer["value"]["status"], 200) << row.name << ": " << answer.dump();

        auto text = host.read_standard_error();
        EXPECT_EQ(lines_of(text), row.lines) << row.name;
        // Searches the whole text rather than the expected lines, so a secret leaking in any form
        // fails the row.
        for (auto const* secret : { "PA55word", "K3Ysecret" })
            EXPECT_EQ(text.find(secret), std::string::npos) << row.name << ": " << secret;
        for (auto const& line : lines_of(text))
            EXPECT_FALSE(line.starts_with(forged)) << row.name;
    }
}

}
}
