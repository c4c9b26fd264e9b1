/*
 * Carries out the pages' window commands on the desktop host's windows, always running the GTK
 * work on the main thread. on_main_thread runs the work directly when the caller already owns the
 * default main context. Otherwise it posts the work with run_on_main_loop and waits up to ten
 * seconds for its value. Commands that name a label look the window up through m_host, and they
 * report "window not found" when the host is detached or the label is unknown. Monitor queries
 * copy GDK monitor geometry into service records.
 */
#include "host/desktop/gtk_window_system.h"

#include "host/desktop/desktop_host.h"
#include "host/desktop/page_scripts.h"

#include <chrono>
#include <future>

namespace korvane::host::desktop {

namespace {

constexpr char const* window_not_found = "window not found";

// GTK is used from the main thread only.
template<typename Work>
auto on_main_thread(Work work) -> decltype(work())
{
    // Posting and then waiting from the main thread would block the very loop that must run the
    // work, so the owner runs it at once.
    if (g_main_context_is_owner(g_main_context_default()))
        return work();
    using Answer = decltype(work());
    // Shared so the promise outlives this function if the wait times out before the posted work
    // runs.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    run_on_main_loop([promise, work = std::move(work)]() mutable { promise->set_value(work()); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Status and Result types can be built from an Err and report the timeout. Other answers
        // fall back to an empty value, so labels() gives an empty list and current_monitor gives
        // no monitor.
        if constexpr (requires { Answer(Err { std::string() }); })
            return Err { std::string("the window system did not answer") };
        else
            return Answer {};
    }
    return future.get();
}

services::window::Monitor monitor_record(GdkMonitor* monitor)
{
    services::window::Monitor record;
    // The name is the connector if GDK has one, else the model, else left empty.
    if (auto const* connector = gdk_monitor_get_connector(monitor))
        record.name = connector;
    else if (auto const* model = gdk_monitor_get_model(monitor))
        record.name = model;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    record.x = geometry.x;
    record.y = geometry.y;
    record.width = geometry.width;
    record.height = geometry.height;
    record.scale_factor = gdk_monitor_get_scale_factor(monitor);
    return record;
}

}

// Binds window for the action and returns Empty when the action runs. Every command up to the
// #undef uses it.
#define KORVANE_WITH_WINDOW(label, action)                      \
    on_main_thread([&]() -> Status<> {                          \
        auto* window = m_host ? m_host->find_window(label) : nullptr; \
        if (!window)                                            \
            return Err { std::string(window_not_found) };       \
        action;                                                 \
        return Empty {};                                        \
    })

Status<> GtkWindowSystem::show(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->show());
}

Status<> GtkWindowSystem::set_focus(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->focus());
}

Status<> GtkWindowSystem::minimize(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->minimize());
}

Status<> GtkWindowSystem::maximize(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->maximize());
}

Status<> GtkWindowSystem::unmaximize(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->unmaximize());
}

Status<> GtkWindowSystem::internal_toggle_maximize(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->toggle_maximize());
}

Status<> GtkWindowSystem::close(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->close());
}

Status<> GtkWindowSystem::start_dragging(std::string const& label)
{
    return KORVANE_WITH_WINDOW(label, window->start_dragging());
}

Status<> GtkWindowSystem::set_title(std::string const& label, std::string const& title)
{
    return KORVANE_WITH_WINDOW(label, window->set_title(title));
}

#undef KORVANE_WITH_WINDOW

Result<bool> GtkWindowSystem::is_maximized(std::string const& label)
{
    return on_main_thread([&]() -> Result<bool> {
        auto* window = m_host ? m_host->find_window(label) : nullptr;
        if (!window)
            return Err { std::string(window_not_found) };
        // The bool converts into a successful Result.
        return window->is_maximized();
    });
}

Result<services::window::WindowState> GtkWindowSystem::state(std::string const& label)
{
    return on_main_thread([&]() -> Result<services::window::WindowState> {
        auto* window = m_host ? m_host->find_window(label) : nullptr;
        if (!window)
            return Err { std::string(window_not_found) };
        return window->state();
    });
}

std::vector<std::string> GtkWindowSystem::labels()
{
    // With no host attached, no labels.
    return on_main_thread([&] { return m_host ? m_host->labels() : std::vector<std::string> {}; });
}

std::vector<services::window::Monitor> GtkWindowSystem::monitors()
{
    return on_main_thread([] {
        std::vector<services::window::Monitor> records;
        auto* display = gdk_display_get_default();
        if (!display)
            return records;
        auto* list = gdk_display_get_monitors(display);
        // g_list_model_get_item returns a new reference; adopting it drops that reference at the
        // end of each iteration.
        for (guint index = 0; index < g_list_model_get_n_items(list); ++index) {
            auto monitor = GObjectPtr<GdkMonitor>::adopt(GDK_MONITOR(g_list_model_get_item(list, index)));
            records.push_back(monitor_record(monitor.get()));
        }
        return records;
    });
}

std::optional<services::window::Monitor> GtkWindowSystem::primary_monitor()
{
    // GTK 4 has no notion of a primary monitor; the first one stands in.
    auto all = monitors();
    if (all.empty())
        return {};
    return all.front();
}

std::optional<services::window::Monitor> GtkWindowSystem::current_monitor(std::string const& label)
{
    return on_main_thread([&]() -> std::optional<services::window::Monitor> {
        auto* window = m_host ? m_host->find_window(label) : nullptr;
        if (!window)
            return {};
        // A window not yet realised has no surface and so no monitor.
        auto* surface = gtk_native_get_surface(GTK_NATIVE(window->gtk_window()));
        if (!surface)
            return {};
        auto* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
        if (!monitor)
            return {};
        return monitor_record(monitor);
    });
}

std::pair<double, double> GtkWindowSystem::cursor_position()
{
    // GTK 4 reports the pointer only relative to its own surfaces, not to the screen.
    return { 0, 0 };
}

Status<> GtkWindowSystem::create_webview_window(services::window::WebviewWindowSpec const& spec)
{
    return on_main_thread([&]() -> Status<> {
        if (!m_host)
            return Err { std::string("the window system is not running") };
        // The page check comes before the duplicate check, so a foreign URL is refused even if the
        // label is taken.
        if (!is_local_page_uri(DesktopHost::page_address(spec.url)))
            return Err { services::window::not_own_page_text(spec.url) };
        if (auto* existing = m_host->find_window(spec.label)) {
            // Bring it forward for the user, and still tell the page it exists.
            existing->focus();
            return Err { "a window with label " + spec.label + " already exists" };
        }
        WindowOptions options;
        options.label = spec.label;
        // The stored URL is the host's page address form of spec.url, and devtools come from the
        // default, not from the spec.
        options.url = DesktopHost::page_address(spec.url);
        options.title = spec.title;
        options.width = spec.width;
        options.height = spec.height;
        options.min_width = spec.min_width;
        options.min_height = spec.min_height;
        options.decorations = spec.decorations;
        options.resizable = spec.resizable;
        options.visible = spec.visible;
        options.focus = spec.focus;
        options.devtools = default_devtools;
        return m_host->create_window(options);
    });
}

}
