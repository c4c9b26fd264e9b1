/*
 * Tests the command dispatcher through invoke_handler, which reports with Handled whether it took
 * a command and answers a taken one through the invocation's reply callback. The call helper wraps
 * that callback in a shared promise so a test can block on the single reply. The tests cover exact
 * name matching, the payload check made before any work runs, which thread a reply arrives on, and
 * the devtools toggle over a fake web view whose state carries from one call to the next.
 */
#include "commands/dispatcher.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace korvane {
namespace {

// Calls the dispatcher as the bridge does and waits for the one answer.
struct Call {
    Handled handled;
    std::optional<Reply> reply;
};

// bytes sets has_bytes_payload, so a call can look like it carried a binary IPC body without
// supplying one.
Call call(std::string command, json::Json arguments, bool bytes = false)
{
    // The promise is shared because the reply lambda holds its own reference, and that lambda may
    // run on another thread.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    Invocation invocation;
    invocation.command = std::move(command);
    invocation.arguments = std::move(arguments);
    invocation.has_bytes_payload = bytes;
    invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
    Call result { invoke_handler(std::move(invocation)), {} };
    // Only a handled command is waited on; for Handled::No the reply stays empty, so the test does
    // not block on a future nobody sets.
    if (result.handled == Handled::Yes)
        result.reply = answer.get();
    return result;
}

TEST(Dispatcher, matches_names_exactly_and_case_sensitively)
{
    // Each name is close to a command the dispatcher knows, differing by case, a trailing space, a
    // prefix, an extra character or emptiness, and none of them may be taken.
    for (auto const* name : { "Execute_request", "execute_request ", "EXECUTE_REQUEST", "execute", "", "plugin:sql|load", "git_http_request2" })
        EXPECT_EQ(call(name, json::Json::object()).handled, Handled::No) << name;
    EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(Dispatcher, rejects_a_missing_or_bytes_payload_before_running_anything)
{
    struct Case {
        char const* command;
        bool bytes;
        char const* text;
    };
    // Each expected text is compared after dump, because the reply carries it as a quoted JSON
    // string rather than as raw text.
    Case const cases[] = {
        { "execute_request", false, "invalid args `payload` for command `execute_request`: command execute_request missing required key payload" },
        { "git_http_request", false, "invalid args `payload` for command `git_http_request`: command git_http_request missing required key payload" },
        { "execute_request", true, "invalid args `payload` for command `execute_request`: command execute_request expected a value for key payload but the IPC call used a bytes payload" },
    };
    for (auto const& row : cases) {
        auto result = call(row.command, json::Json::object(), row.bytes);
        ASSERT_EQ(result.handled, Handled::Yes);
        // A bad payload is still Handled::Yes; the dispatcher answers it with a reply that does
        // not resolve.
        ASSERT_FALSE(result.reply->is_resolve());
        EXPECT_EQ(result.reply->json_text, json::Json(row.text).dump()) << row.command;
    }
}

TEST(Dispatcher, a_task_runs_on_a_worker_unless_its_caller_waits_for_the_reply)
{
    // The same request runs in both modes, so only caller_waits decides the thread.
    for (bool caller_waits : { false, true }) {
        auto promise = std::make_shared<std::promise<std::thread::id>>();
        Invocation invocation;
        invocation.command = "execute_request";
        // Answered without a network: the URL does not parse.
        invocation.arguments = json::Json::parse(R"({"payload":{"method":"GET","url":"not a url","headers":[],"body_type":"none","ignore_ssl":false}})");
        invocation.caller_waits = caller_waits;
        invocation.reply = [promise](Reply reply) {
            EXPECT_NE(reply.json_text.find("Invalid URL"), std::string::npos);
            promise->set_value(std::this_thread::get_id());
        };
        ASSERT_EQ(invoke_handler(std::move(invocation)), Handled::Yes);
        // The promise carries the id of the thread the reply ran on. Comparing it with this thread
        // tells an inline answer from one given on a worker.
        auto answered_on = promise->get_future().get();
        if (caller_waits)
            EXPECT_EQ(answered_on, std::this_thread::get_id());
        else
            EXPECT_NE(answered_on, std::this_thread::get_id());
    }
}

TEST(Dispatcher, toggle_devtools_needs_a_window_web_view_and_flips_the_state)
{
    struct FakeWebView : CallingWebView {
        bool window = true;
        std::optional<bool> state;
        bool is_window_web_view() const override { return window; }
        std::optional<bool> are_devtools_open() const override { return state; }
        void open_devtools() override { state = true; }
        void close_devtools() override { state = false; }
    };
    auto web_view = std::make_shared<FakeWebView>();
    // Each toggle builds a fresh invocation around the same fake, so the state set by one call is
    // read by the next.
    auto toggle = [&] {
        auto promise = std::make_shared<std::promise<Reply>>();
        Invocation invocation;
        invocation.command = "toggle_devtools";
        invocation.web_view = web_view;
        invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
        EXPECT_EQ(invoke_handler(std::move(invocation)), Handled::Yes);
        return promise->get_future().get();
    };
    // An unknown state counts as closed, so the first call opens.
    EXPECT_EQ(toggle().json_text, "true");
    // The second call finds the state the first call set to open, so it closes.
    EXPECT_EQ(toggle().json_text, "false");
    EXPECT_EQ(toggle().json_text, "true");
    // Without a window web view the command is still taken but answered with a rejection.
    web_view->window = false;
    EXPECT_FALSE(toggle().is_resolve());
}

}
}
