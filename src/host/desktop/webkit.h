#pragma once

// The one place the desktop host includes GTK, GLib's Unix helpers and
// WebKitGTK. Only .cpp files of this folder include it (directly or through
// the folder's internal headers); run_desktop.h names none of these types.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace korvane::host::desktop {

// Connects a signal with the swapped variant, so the callback receives the
// typed receiver first and the emitting instance last.
template<typename Instance, typename Callback>
gulong connect_swapped(Instance* instance, char const* signal, Callback callback, gpointer receiver)
{
    return g_signal_connect_swapped(instance, signal, G_CALLBACK(callback), receiver);
}

// The text of a GError, or `fallback` when there is none.
inline std::string error_text(GError const* error, char const* fallback)
{
    return error && error->message ? std::string(error->message) : std::string(fallback);
}

// Runs `work` on the main loop; callable from any thread. The functor is
// moved to the heap and destroyed on the main thread after it ran.
template<typename Work>
void run_on_main_loop(Work work)
{
    auto* heap = new Work(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap,
        [](gpointer data) { delete static_cast<Work*>(data); });
}

}
