/*
 * Drives the `execute_request` command through the dispatcher's `invoke_handler`, the way a host
 * would, and checks the JSON replies. `invoke` wraps the arguments in an Invocation whose reply
 * callback fulfils a promise. A test can therefore start many calls before waiting for any of
 * them. The tests check three things: slow calls run concurrently; a large text body reaches the
 * server whole while errors in other fields are still reported; and malformed or extreme payloads
 * yield either a rejection with a fixed message or a response record, without ending the process.
 */
#include "commands/dispatcher.h"
#include "fixtures/http_test_helpers.h"

#include <chrono>
#include <future>
#include <variant>
#include <gtest/gtest.h>

namespace korvane::http {
namespace {

using testing::Servers;

std::future<Reply> invoke(json::Json arguments)
{
    // The promise is shared because the reply callback must be copyable and may run after `invoke`
    // has returned.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    Invocation invocation;
    invocation.command = "execute_request";
    invocation.arguments = std::move(arguments);
    invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
    // Handled::Yes only says the command was recognised; the reply arrives later through the
    // callback.
    EXPECT_EQ(invoke_handler(std::move(invocation)), Handled::Yes);
    return answer;
}

json::Json payload(std::string const& url)
{
    // The smallest payload the command accepts: a bodiless GET with no headers and certificate
    // checks on.
    return { { "method", "GET" }, { "url", url }, { "headers", json::Json::array() }, { "body_type", "none" }, { "ignore_ssl", false } };
}

// Builds depth opening brackets followed by as many closing ones, e.g. nested(3) gives "[[[]]]".
std::string nested(size_t depth)
{
    std::string text(depth, '[');
    text.append(depth, ']');
    return text;
}

TEST(HttpDispatch, two_hundred_slow_calls_run_at_once)
{
    Servers servers;
    auto started = std::chrono::steady_clock::now();
    std::vector<std::future<Reply>> answers;
    // Each call is held for 1000 ms by the server; the index keeps every URL distinct.
    for (int i = 0; i < 200; ++i)
        answers.push_back(invoke({ { "payload", payload(servers.url("/slow?ms=1000&i=" + std::to_string(i))) } }));
    int ok = 0;
    for (auto& answer : answers) {
        auto reply = answer.get();
        ASSERT_TRUE(reply.is_resolve()) << reply.json_text;
        auto record = json::Json::parse(reply.json_text);
        ok += record["status"] == 200;
        if (record["status"] != 200)
            ADD_FAILURE() << reply.json_text;
    }
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(ok, 200);
    // One at a time this would take 200 s.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// The body is taken out of the arguments rather than copied; what goes on the
// wire and what the reader says about the other fields must not change.
TEST(HttpDispatch, the_request_body_reaches_the_server_whole_and_other_fields_are_still_checked)
{
    Servers servers;
    // 3 << 20 is 3145728 bytes, followed by a UTF-8 character and quotes so escaping is exercised
    // at the end of a large body.
    std::string body(3 << 20, 'b');
    body += "caf\xC3\xA9 \"end\"";
    auto arguments = [&](json::Json patch) {
        auto record = payload(servers.url("/echo"));
        record["method"] = "POST";
        record["body"] = body;
        record["body_type"] = "text";
        // Keys in the patch overwrite the defaults above, so each case changes exactly one field.
        record.update(patch);
        return json::Json { { "payload", std::move(record) } };
    };
    auto reply = invoke(arguments(json::Json::object())).get();
    ASSERT_TRUE(reply.is_resolve()) << reply.json_text.substr(0, 300);
    auto record = json::Json::parse(reply.json_text);
    ASSERT_EQ(record["status"], 200) << reply.json_text.substr(0, 300);
    // The comparison is wrapped in EXPECT_TRUE so a mismatch does not print megabytes of body.
    EXPECT_TRUE(testing::parse_echo(json::Json::parse(std::string(record["body"]))).body == body);

    struct Case {
        char const* note;
        json::Json patch;
        char const* dropped_key;
        char const* detail;
    };
    Case const cases[] = {
        { "a body that is not text", { { "body", 5 } }, nullptr, "invalid type: integer `5`, expected a string" },
        { "a text body beside a bad field", { { "ignore_ssl", "no" } }, nullptr, "invalid type: string \"no\", expected a boolean" },
        { "a text body without a required field", json::Json::object(), "url", "missing field `url`" },
    };
    for (auto const& row : cases) {
        auto changed = arguments(row.patch);
        // Removing a key after the patch lets a case test a missing required field while the large
        // body is still present.
        if (row.dropped_key)
            changed["payload"].erase(row.dropped_key);
        auto rejected = invoke(std::move(changed)).get();
        ASSERT_FALSE(rejected.is_resolve()) << row.note;
        EXPECT_EQ(json::Json::parse(rejected.json_text), std::string("invalid args `payload` for command `execute_request`: ") + row.detail) << row.note;
    }
}

TEST(HttpDispatch, hostile_payloads_get_a_rejection_or_a_record_and_the_process_lives_on)
{
    Servers servers;
    auto invalid = [](std::string detail) { return "invalid args `payload` for command `execute_request`: " + detail; };
    // Arguments are kept as text and parsed only when sent: copying a JSON tree
    // 100000 levels deep recurses once per level, which a real call never does.
    auto set = [&](std::string const& key, std::string const& value_text) {
        // Builds the arguments as raw JSON text: the payload's closing brace is removed, and the
        // value text is spliced in as given, then both objects are closed. For example, the result
        // ends with ..."method":[[...]]}}.
        auto record = payload(servers.url("/echo"));
        record.erase(key);
        auto text = record.dump();
        text.pop_back();
        return "{\"payload\":" + text + ",\"" + key + "\":" + value_text + "}}";
    };
    auto quoted = [](std::string const& text) { return json::Json(text).dump(-1, ' ', false, json::Json::error_handler_t::ignore); };
    auto header = [&](std::string value) {
        // Built directly: JSON text cannot carry invalid UTF-8.
        auto record = payload(servers.url("/echo"));
        record["headers"] = json::Json::array({ { { "key", "X-Raw" }, { "value", std::move(value) }, { "enabled", true } } });
        return json::Json { { "payload", std::move(record) } };
    };
    auto raw_url = [&](std::string url) {
        auto record = payload(std::move(url));
        return json::Json { { "payload", std::move(record) } };
    };
    struct Case {
        char const* note;
        std::variant<std::string, json::Json> arguments;
        std::optional<std::string> rejection; // otherwise a record with this status_text / status
        std::string status_text;
        int status;
    };
    // A time-out of 2^64 no longer fits an integer, parses as floating point and is rejected,
    // while 2^64 - 1 is accepted. Status 0 with a status text marks a record the client produced
    // without a server answer, and -1 accepts any record.
    Case const cases[] = {
        { "deep nesting in a text field", set("method", nested(100000)), invalid("invalid type: sequence, expected a string"), "", 0 },
        { "deep nesting in the header list", set("headers", nested(100000)), invalid("invalid type: sequence, expected a string"), "", 0 },
        { "deep nesting as the payload", "{\"payload\":" + nested(100000) + "}", invalid("invalid type: sequence, expected a string"), "", 0 },
        { "a time-out past 64 bits", set("timeout_ms", "18446744073709551616"), invalid("invalid type: floating point `18446744073709552000.0`, expected u64"), "", 0 },
        { "a negative time-out", set("timeout_ms", "-5"), invalid("invalid value: integer `-5`, expected u64"), "", 0 },
        { "the largest time-out", set("timeout_ms", "18446744073709551615"), {}, "OK", 200 },
        { "invalid UTF-8 in a header value", header("\xFF\xFE\x80"), {}, "OK", 200 },
        { "a NUL in a header value", header(std::string("a\0b", 3)), {}, "Header Error", 0 },
        { "a NUL in the URL path", set("url", quoted(servers.url("/echo") + std::string("\0x", 2))), {}, "Not Found", 404 },
        { "a NUL in the URL host", set("url", quoted(std::string("http://127.0.0.1\0.evil/", 24))), {}, "Invalid URL", 0 },
        { "invalid UTF-8 in the URL", raw_url(servers.url("/echo?\xFF")), {}, "OK", 200 },
        { "invalid UTF-8 in the method", [&] {
              auto record = payload(servers.url("/echo"));
              record["method"] = "G\xFF";
              return json::Json { { "payload", std::move(record) } };
          }(), {}, "Invalid Method", 0 },
        { "a huge header value", header(std::string(1 << 20, 'v')), {}, "", -1 },
    };
    for (auto const& row : cases) {
        auto const* text = std::get_if<std::string>(&row.arguments);
        // Text arguments are parsed only here, just before the call, so building the table never
        // copies a deeply nested tree.
        auto reply = invoke(text ? json::Json::parse(*text) : std::get<json::Json>(row.arguments)).get();
        if (row.rejection) {
            EXPECT_FALSE(reply.is_resolve()) << row.note;
            EXPECT_EQ(json::Json::parse(reply.json_text), *row.rejection) << row.note;
            continue;
        }
        ASSERT_TRUE(reply.is_resolve()) << row.note << ": " << reply.json_text;
        // Parsing without exceptions turns a reply that is not valid JSON into a test failure
        // instead of a crash.
        auto record = json::parse_or_discarded(reply.json_text);
        ASSERT_FALSE(record.is_discarded()) << row.note;
        // A server may refuse a megabyte of header; any answer without a crash will do.
        if (row.status < 0)
            continue;
        EXPECT_EQ(record["status"], row.status) << row.note << ": " << reply.json_text.substr(0, 300);
        EXPECT_EQ(record["status_text"], row.status_text) << row.note;
    }
}

}
}
