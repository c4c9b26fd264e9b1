/*
 * Runs the desktop host from start to exit. It initialises GTK with the chosen renderer, then
 * registers and runs a non-unique GtkApplication. On its first activation, it builds the
 * DesktopHost, attaches it to the window system and creates the configured windows. Host events
 * are queued onto the main loop and handed to whichever host is running at that moment. SIGTERM
 * and SIGINT quit the application. Afterwards the host is unhooked before it is destroyed, and the
 * main context is drained.
 */
#include "host/desktop/run_desktop.h"

#include "calls/host_events.h"
#include "config/app_context.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/gtk_window_system.h"
#include "host/desktop/rendering.h"
#include "host/desktop/webkit.h"
#include "support/log/log.h"

#include <csignal>
#include <memory>

namespace korvane::host::desktop {

namespace {

// Read and written on the main thread only.
DesktopHost* running_host = nullptr;

// Lives on run_desktop's stack for the whole of g_application_run, and on_activate reaches it
// through a pointer. host stays null until the first activation.
struct Run {
    config::AppContext& context;
    std::shared_ptr<GtkWindowSystem> window_system;
    std::unique_ptr<DesktopHost> host;
};

// devtools falls back to default_devtools when the window's config leaves it unset.
WindowOptions options_for(config::WindowConfig const& config)
{
    WindowOptions options;
    options.label = config.label;
    options.url = DesktopHost::page_address(config.url);
    options.title = config.title;
    options.width = config.width;
    options.height = config.height;
    options.min_width = config.min_width;
    options.min_height = config.min_height;
    options.decorations = config.decorations;
    options.resizable = config.resizable;
    options.visible = config.visible;
    options.focus = config.focus;
    options.maximized = config.maximized;
    options.fullscreen = config.fullscreen;
    options.devtools = config.devtools.value_or(default_devtools);
    return options;
}

// The host is published in running_host and attached to the window system before any window is
// created. A window that fails to be created is logged, and the rest are still created.
void on_activate(Run* run, GApplication* application)
{
    // Activation comes once per process (the application is not unique).
    if (run->host)
        return;
    run->host = std::make_unique<DesktopHost>(run->context, GTK_APPLICATION(application));
    running_host = run->host.get();
    run->window_system->attach(run->host.get());
    for (auto const& window : run->context.config.windows) {
        if (!window.create)
            continue;
        if (auto created = run->host->create_window(options_for(window)); created.is_error())
            log::line("desktop", "window " + window.label + " not created: " + created.error());
    }
}

// Keeps its source installed, so a later signal quits again, and run_desktop can remove the source
// by its id.
gboolean quit_on_signal(gpointer application)
{
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

// The static flag stops a second run from adding a second sink, which would deliver each event
// twice. Each event is moved into a task on the main loop, where running_host may be read. Events
// that arrive before activation or after teardown find it null and are dropped.
void install_event_delivery()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    services::add_event_sink([](services::HostEvent event) {
        run_on_main_loop([event = std::move(event)] {
            if (running_host)
                running_host->deliver_event(event);
        });
    });
}

}

int run_desktop(config::AppContext& context, std::shared_ptr<GtkWindowSystem> windows)
{
    bool const has_display = init_gtk_with_chosen_renderer();
    if (!has_display) {
        log::plain("running the application failed: cannot open a display (DISPLAY or WAYLAND_DISPLAY)");
        // Both failures exit with 101.
        return 101;
    }

    Run run { context, std::move(windows), nullptr };
    install_event_delivery();

    // Not unique: a second start is an independent process with its own windows.
    auto application = GObjectPtr<GtkApplication>::adopt(gtk_application_new(context.config.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    connect_swapped(application.get(), "activate", on_activate, &run);
    auto const term_source = g_unix_signal_add(SIGTERM, quit_on_signal, application.get());
    auto const int_source = g_unix_signal_add(SIGINT, quit_on_signal, application.get());

    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
        log::plain("running the application failed: " + error_text(error, "the application could not be registered"));
        g_clear_error(&error);
        // The signal sources are removed on every path after they are added.
        g_source_remove(term_source);
        g_source_remove(int_source);
        return 101;
    }
    int const exit_code = g_application_run(G_APPLICATION(application.get()), 0, nullptr);

    g_source_remove(term_source);
    g_source_remove(int_source);
    // Detaches and clears running_host before destroying the host, so event tasks still queued do
    // not reach a destroyed host.
    run.window_system->attach(nullptr);
    running_host = nullptr;
    run.host.reset();
    // Let GTK and WebKit finish tearing the windows down.
    while (g_main_context_iteration(nullptr, FALSE)) { }
    return exit_code;
}

}
