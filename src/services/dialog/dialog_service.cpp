/*
 * Registers the five dialog commands and joins each to the front end: arguments are read and
 * checked first, a bad request is rejected without showing anything, and otherwise the front end
 * shows the dialog and answers through a callback. Before a pick is answered, its paths are
 * admitted to the file-system scope so the page may use them. Each handler captures the shared
 * front end, keeping it alive as long as the handlers exist.
 */
#include "services/dialog/dialog_service.h"

#include "calls/service_registry.h"
#include "services/dialog/dialog_requests.h"
#include "services/fs/fs_service.h"

#include <memory>

namespace korvane::services::dialog {

namespace {

// What the user chose may be read and written for the rest of the run.
void admit(PickedPaths const& paths, fs::Recursion recursion)
{
    // Each path is admitted separately with the same recursion; an empty list admits nothing.
    for (auto const& path : paths)
        fs::admit_path(path, recursion);
}

void open_dialog(DialogFrontEnd& front_end, Invocation invocation)
{
    auto request = read_open_request(invocation.arguments);
    if (request.is_error()) {
        invocation.reply(Reply::reject(request.error()));
        return;
    }
    // The callback keeps its own reply and request because the front end may call it later, on
    // another thread, after this function has returned; the request's selection shapes the answer
    // and its recursion the admission.
    front_end.show_open(invocation.window_label, request.value(), [reply = invocation.reply, request = request.value()](Result<PickedPaths> picked) {
        if (picked.is_error()) {
            reply(Reply::reject(picked.error()));
            return;
        }
        // Admitted before resolving, so a path is already in scope when the page receives it.
        admit(picked.value(), request.recursion);
        reply(Reply::resolve(to_open_answer(request, picked.value())));
    });
}

void save_dialog(DialogFrontEnd& front_end, Invocation invocation)
{
    auto request = read_save_request(invocation.arguments);
    if (request.is_error()) {
        invocation.reply(Reply::reject(request.error()));
        return;
    }
    front_end.show_save(invocation.window_label, request.value(), [reply = invocation.reply](Result<std::optional<std::string>> picked) {
        if (picked.is_error()) {
            reply(Reply::reject(picked.error()));
            return;
        }
        // A chosen save path is admitted alone, with nothing below it; a cancelled save admits
        // nothing and answers null.
        if (picked.value())
            fs::admit_path(*picked.value(), fs::Recursion::No);
        reply(Reply::resolve(to_save_answer(picked.value())));
    });
}

void message_dialog(DialogFrontEnd& front_end, Invocation invocation, MessageCommand command)
{
    auto request = read_message_request(invocation.arguments, command);
    if (request.is_error()) {
        invocation.reply(Reply::reject(request.error()));
        return;
    }
    // A front-end failure rejects the call; otherwise the choice resolves as a JSON boolean.
    front_end.show_message(invocation.window_label, request.value(), [reply = invocation.reply](Result<bool> chosen) {
        if (chosen.is_error())
            reply(Reply::reject(chosen.error()));
        else
            reply(Reply::resolve(chosen.value() ? "true" : "false"));
    });
}

}

void register_dialog_service(std::shared_ptr<DialogFrontEnd> front_end)
{
    register_command("plugin:dialog|open", [front_end](Invocation invocation) { open_dialog(*front_end, std::move(invocation)); });
    register_command("plugin:dialog|save", [front_end](Invocation invocation) { save_dialog(*front_end, std::move(invocation)); });
    register_command("plugin:dialog|message", [front_end](Invocation invocation) { message_dialog(*front_end, std::move(invocation), MessageCommand::Message); });
    register_command("plugin:dialog|ask", [front_end](Invocation invocation) { message_dialog(*front_end, std::move(invocation), MessageCommand::Ask); });
    register_command("plugin:dialog|confirm", [front_end](Invocation invocation) { message_dialog(*front_end, std::move(invocation), MessageCommand::Confirm); });
}

}
