/*
 * Routes the four native commands by name. invoke_handler looks the name up in a fixed table,
 * rejects a call whose arguments were refused, and then runs the handler on the calling thread or
 * spawns it as a task. Handlers read their payload through extract_payload, which has already
 * answered the reply when it returns nothing, so the handler only returns. execute_request moves
 * its body out of the arguments before the record is read and puts it back afterwards.
 */
#include "commands/dispatcher.h"

#include "git_http/git_http_request.h"
#include "http/execute_request.h"
#include "support/tasks/task_pool.h"
#include "system_stats/system_stats.h"

#include <algorithm>
#include <iterator>

namespace korvane {

namespace {

constexpr std::string_view payload_key = "payload";

// Takes the `payload` argument and reads it into a record; on failure the
// call is rejected with the invalid-args text and nothing runs.
template<typename Record>
std::optional<Record> extract_payload(Invocation const& invocation, Result<Record> (*read)(json::Json const&))
{
    auto reject = [&](std::string const& detail) {
        invocation.reply(Reply::reject(invalid_args_text(invocation.command, payload_key, detail)));
    };
    if (invocation.has_bytes_payload) {
        reject("command " + invocation.command + " expected a value for key " + std::string(payload_key) + " but the IPC call used a bytes payload");
        return {};
    }
    // Example: execute_request called without a payload is rejected with "invalid args `payload`
    // for command `execute_request`: command execute_request missing required key payload".
    if (!invocation.arguments.is_object() || !invocation.arguments.contains(payload_key)) {
        reject("command " + invocation.command + " missing required key " + std::string(payload_key));
        return {};
    }
    auto record = read(invocation.arguments[payload_key]);
    if (record.is_error()) {
        // The reader's own error text becomes the detail after the invalid-args prefix.
        reject(record.error());
        return {};
    }
    return record.release_value();
}

// A request body can be large: it is moved out of the arguments, leaving an
// empty text of the same type, so reading the record does not copy it.
std::optional<std::string> take_request_body(Invocation& invocation)
{
    if (invocation.has_bytes_payload || !invocation.arguments.is_object())
        return {};
    auto payload = invocation.arguments.find(payload_key);
    if (payload == invocation.arguments.end() || !payload->is_object())
        return {};
    auto body = payload->find("body");
    if (body == payload->end() || !body->is_string())
        return {};
    return std::move(body->get_ref<std::string&>());
}

void run_execute_request(Invocation invocation)
{
    // This runs before extract_payload reads the record, so the reader sees an empty body and
    // copies nothing large; the text is set back on the record below.
    auto body = take_request_body(invocation);
    auto payload = extract_payload(invocation, &http::read_http_request_payload);
    if (!payload)
        return;
    if (body)
        payload->body = std::move(body);
    auto text = http::to_compact_text_handing_back_body(http::execute_request(std::move(*payload)));
    invocation.reply(Reply::resolve(std::move(text)));
}

void run_git_http_request(Invocation invocation)
{
    auto payload = extract_payload(invocation, &git_http::read_git_http_request_payload);
    if (!payload)
        return;
    auto response = git_http::git_http_request(std::move(*payload));
    // A failed git request rejects with its error text as given, not in the invalid-args form.
    if (response.is_error()) {
        invocation.reply(Reply::reject(response.error()));
        return;
    }
    invocation.reply(Reply::resolve(git_http::to_compact_text(response.value())));
}

void run_get_system_stats(Invocation invocation)
{
    auto stats = system_stats::get_system_stats();
    invocation.reply(Reply::resolve(json::to_compact_text(system_stats::to_json(stats))));
}

void toggle_devtools(Invocation invocation)
{
    auto const& web_view = invocation.web_view;
    if (!web_view || !web_view->is_window_web_view()) {
        invocation.reply(Reply::reject("the calling web view is not the web view of a window"));
        return;
    }
    // When the host cannot tell, the devtools count as closed, so the toggle opens them.
    bool open = web_view->are_devtools_open().value_or(false);
    if (open)
        web_view->close_devtools();
    else
        web_view->open_devtools();
    // Resolves with the new state as JSON: true after opening, false after closing.
    invocation.reply(Reply::resolve(open ? "false" : "true"));
}

}

std::string command_not_found_text(std::string_view command)
{
    return "Command " + std::string(command) + " not found";
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

Handled invoke_handler(Invocation invocation)
{
    enum class Runs {
        AsTask,
        AtOnce,
    };
    struct NativeCommand {
        std::string_view name;
        Runs runs;
        void (*run)(Invocation);
    };
    static constexpr NativeCommand commands[] = {
        { "execute_request", Runs::AsTask, run_execute_request },
        { "git_http_request", Runs::AsTask, run_git_http_request },
        { "get_system_stats", Runs::AsTask, run_get_system_stats },
        { "toggle_devtools", Runs::AtOnce, toggle_devtools },
    };
    // Only a name in this table is handled here; any other name goes back to the caller as not
    // handled.
    auto const* command = std::ranges::find(commands, std::string_view(invocation.command), &NativeCommand::name);
    if (command == std::end(commands))
        return Handled::No;
    // This is checked only after the name matched, so an unknown command still reports not found
    // rather than invalid args.
    if (invocation.refused_arguments) {
        invocation.reply(Reply::reject(invalid_args_text(invocation.command, "args", *invocation.refused_arguments)));
        return Handled::Yes;
    }
    // toggle_devtools always runs at once. A task-type command runs here too when the caller
    // blocks its own thread for the reply.
    if (command->runs == Runs::AtOnce || invocation.caller_waits)
        command->run(std::move(invocation));
    else
        tasks::spawn([run = command->run, invocation = std::move(invocation)]() mutable { run(std::move(invocation)); });
    return Handled::Yes;
}

}
