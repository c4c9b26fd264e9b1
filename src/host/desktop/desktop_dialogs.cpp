/*
 * Implements the dialog front end for the desktop host by running GTK's open, save and message
 * dialogs over the window found by the caller's label. Each method first fails the call when GTK
 * is not initialized. It then schedules the dialog on the default main context, and the dialog's
 * completion callback passes the user's choice on to done.
 */
#include "host/desktop/desktop_dialogs.h"

#include "host/desktop/gtk_dialogs.h"

#include <functional>

namespace korvane::host::desktop {

namespace {

using services::dialog::DialogFrontEnd;

// Runs `show` on the thread of GTK's main loop (the router calls in on that
// thread already; other callers hop over).
void on_main_loop(std::function<void()> show)
{
    // The closure goes on the heap because the C callback receives only a pointer; the destroy
    // notify frees it after the source has run.
    auto* work = new std::function<void()>(std::move(show));
    // With the default context this runs the function at once when the caller already owns the
    // context, and otherwise queues it there.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Runs once; the source is removed after the first call.
            return G_SOURCE_REMOVE;
        },
        work, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Without GTK nobody runs the main loop, and the call would never be answered.
template<typename Answer>
bool refuse_without_gtk(DialogFrontEnd::Done<Answer> const& done)
{
    // Returns false, so the caller goes on, whenever GTK is up.
    if (gtk_is_initialized())
        return false;
    done(Err { std::string("native dialogs need the desktop host, and it is not running") });
    return true;
}

}

void DesktopDialogs::show_open(std::string const& window_label, services::dialog::OpenRequest const& request, Done<services::dialog::PickedPaths> done)
{
    if (refuse_without_gtk(done))
        return;
    // The label and request are copied into the closure because the caller's references may be
    // gone by the time it runs on the main loop.
    on_main_loop([window_label, request, done = std::move(done)] {
        gtk_dialogs::show_open(gtk_dialogs::window_of_label(window_label), request, [done](services::dialog::PickedPaths picked) { done(std::move(picked)); });
    });
}

void DesktopDialogs::show_save(std::string const& window_label, services::dialog::SaveRequest const& request, Done<std::optional<std::string>> done)
{
    if (refuse_without_gtk(done))
        return;
    on_main_loop([window_label, request, done = std::move(done)] {
        gtk_dialogs::show_save(gtk_dialogs::window_of_label(window_label), request, [done](std::optional<std::string> picked) { done(std::move(picked)); });
    });
}

void DesktopDialogs::show_message(std::string const& window_label, services::dialog::MessageRequest const& request, Done<bool> done)
{
    if (refuse_without_gtk(done))
        return;
    on_main_loop([window_label, request, done = std::move(done)] {
        gtk_dialogs::show_message(gtk_dialogs::window_of_label(window_label), request, [done](bool chosen) { done(chosen); });
    });
}

}
