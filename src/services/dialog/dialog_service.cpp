#include "services/dialog/dialog_service.h"

#include "calls/service_registry.h"
#include "host/dialog_answers.h"
#include "services/dialog/dialog_requests.h"
#include "services/dialog/gtk_dialogs.h"
#include "services/fs/fs_service.h"

#include <functional>
#include <memory>

namespace korvane::services::dialog {

namespace {

using json::Json;

// What the user chose may be read and written for the rest of the run.
void admit(PickedPaths const& paths, fs::Recursion recursion)
{
    for (auto const& path : paths)
        fs::admit_path(path, recursion);
}

// The test transport's queued answer; nothing queued is a cancelled dialog.
Json next_queued_answer()
{
    return host::dialog_answers::next_answer().value_or(Json());
}

// Shows a dialog over the calling window, on the thread of GTK's main loop
// (the router calls in on that thread already; other callers hop over).
void show_on_desktop(std::string window_label, ReplyChannel const& reply, std::function<void(GtkWindow*)> show)
{
    // Without GTK nobody runs the main loop, and the call would never be answered.
    if (!gtk_is_initialized()) {
        reply(Reply::reject("native dialogs need the desktop host, and it is not running"));
        return;
    }
    struct Work {
        std::string window_label;
        std::function<void(GtkWindow*)> show;
    };
    auto* work = new Work { std::move(window_label), std::move(show) };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* work = static_cast<Work*>(data);
            work->show(gtk_dialogs::window_of_label(work->window_label));
            return G_SOURCE_REMOVE;
        },
        work, [](gpointer data) { delete static_cast<Work*>(data); });
}

void open_dialog(Invocation invocation)
{
    auto request = read_open_request(invocation.arguments);
    if (request.is_error()) {
        invocation.reply(Reply::reject(request.error()));
        return;
    }
    auto finish = [reply = invocation.reply, request = request.value()](PickedPaths const& picked) {
        admit(picked, request.recursion);
        reply(Reply::resolve(to_open_answer(request, picked)));
    };
    if (host::dialog_answers::is_headless()) {
        auto picked = read_queued_paths(next_queued_answer(), request.value().selection);
        if (picked.is_error())
            invocation.reply(Reply::reject(picked.error()));
        else
            finish(picked.value());
        return;
    }
    show_on_desktop(invocation.window_label, invocation.reply, [request = request.release_value(), finish](GtkWindow* parent) {
        gtk_dialogs::show_open(parent, request, finish);
    });
}

void save_dialog(Invocation invocation)
{
    auto request = read_save_request(invocation.arguments);
    if (request.is_error()) {
        invocation.reply(Reply::reject(request.error()));
        return;
    }
    auto finish = [reply = invocation.reply](std::optional<std::string> const& picked) {
        if (picked)
            fs::admit_path(*picked, fs::Recursion::No);
        reply(Reply::resolve(to_save_answer(picked)));
    };
    if (host::dialog_answers::is_headless()) {
        auto picked = read_queued_paths(next_queued_answer(), Selection::One);
        if (picked.is_error())
            invocation.reply(Reply::reject(picked.error()));
        else
            finish(picked.value().empty() ? std::optional<std::string> {} : std::optional<std::string> { picked.value().front() });
        return;
    }
    show_on_desktop(invocation.window_label, invocation.reply, [request = request.release_value(), finish](GtkWindow* parent) {
        gtk_dialogs::show_save(parent, request, finish);
    });
}

void message_dialog(Invocation invocation, MessageCommand command)
{
    auto request = read_message_request(invocation.arguments, command);
    if (request.is_error()) {
        invocation.reply(Reply::reject(request.error()));
        return;
    }
    auto finish = [reply = invocation.reply](bool chosen) {
        reply(Reply::resolve(chosen ? "true" : "false"));
    };
    if (host::dialog_answers::is_headless()) {
        auto queued = next_queued_answer();
        if (queued.is_null()) {
            finish(false);
            return;
        }
        auto chosen = read_queued_choice(queued);
        if (chosen.is_error())
            invocation.reply(Reply::reject(chosen.error()));
        else
            finish(chosen.value());
        return;
    }
    show_on_desktop(invocation.window_label, invocation.reply, [request = request.release_value(), finish](GtkWindow* parent) {
        gtk_dialogs::show_message(parent, request, finish);
    });
}

}

void register_dialog_service()
{
    register_command("plugin:dialog|open", open_dialog);
    register_command("plugin:dialog|save", save_dialog);
    register_command("plugin:dialog|message", [](Invocation invocation) { message_dialog(std::move(invocation), MessageCommand::Message); });
    register_command("plugin:dialog|ask", [](Invocation invocation) { message_dialog(std::move(invocation), MessageCommand::Ask); });
    register_command("plugin:dialog|confirm", [](Invocation invocation) { message_dialog(std::move(invocation), MessageCommand::Confirm); });
}

}
