/*
 * Keeps window records in memory behind one mutex, applies window commands to them without showing
 * anything, and emits the window events a desktop host would. Most commands go through update,
 * which finds a record by label under the lock, lets a lambda change it and collect events, and
 * emits those events once the lock is released. Maximize saves the previous size in
 * m_restore_sizes so unmaximize can put it back, and close discards that entry. A new window must
 * point at a served path or at the loopback origin given to set_page_port. make_headless_windows
 * seeds the records from configuration entries marked create.
 */
#include "host/serve/headless_window_system.h"

#include "calls/host_events.h"

#include <algorithm>
#include <cctype>

namespace korvane::host::serve {

using namespace services::window;

namespace {

constexpr char const* not_found_text = "window not found";

void emit(std::string const& label, std::string event, json::Json payload)
{
    services::emit_event({ label, std::move(event), std::move(payload) });
}

json::Json size_payload(WindowState const& state) { return { { "width", state.width }, { "height", state.height } }; }

}

Monitor headless_monitor() { return { "headless", 0, 0, 1920, 1080, 1 }; }

// Linear search that answers the first record with the label; callers must hold m_mutex.
std::vector<WindowState>::iterator HeadlessWindowSystem::find(std::string const& label)
{
    return std::find_if(m_windows.begin(), m_windows.end(), [&](WindowState const& state) { return state.label == label; });
}

template<typename Change>
Status<> HeadlessWindowSystem::update(std::string const& label, Change change)
{
    // Events are gathered while the lock is held and sent only after it is released.
    std::vector<std::pair<std::string, json::Json>> events;
    {
        std::lock_guard lock(m_mutex);
        auto window = find(label);
        if (window == m_windows.end())
            return Err { std::string(not_found_text) };
        // A change that appends no events, such as maximizing an already maximized window, emits
        // nothing.
        change(*window, events);
    }
    // Outside the lock: a sink may call back into the window system.
    for (auto& [event, payload] : events)
        emit(label, event, std::move(payload));
    return Empty {};
}

void HeadlessWindowSystem::set_page_port(std::uint16_t port)
{
    std::lock_guard lock(m_mutex);
    m_page_port = port;
}

// Any scheme other than http on the page port is refused, and so is any URL with a scheme before a
// port has been set.
bool HeadlessWindowSystem::is_own_page(std::string_view url)
{
    // A browser drops blanks and control characters from an address before
    // reading it, so " https://…" or "ht\ttps://…" would be another host.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    // "app/index.html" and "/a:b" count as paths, because they have no colon or do not begin with
    // a letter; "c:..." counts as a scheme and must then match an origin.
    auto const scheme_end = url.find(':');
    bool const has_scheme = scheme_end != std::string_view::npos && scheme_end > 0
        && std::isalpha(static_cast<unsigned char>(url[0]))
        && std::all_of(url.begin(), url.begin() + scheme_end, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; });
    if (!has_scheme) {
        // A path of the served pages; a browser reads "//host", "\\host" and
        // their mixtures as another host.
        auto const is_slash = [](char c) { return c == '/' || c == '\\'; };
        // An empty URL also counts as a path.
        return !(url.size() >= 2 && is_slash(url[0]) && is_slash(url[1]));
    }
    std::lock_guard lock(m_mutex);
    if (!m_page_port)
        return false;
    for (auto const* host : { "http://127.0.0.1:", "http://localhost:" }) {
        auto const origin = host + std::to_string(*m_page_port);
        if (!url.starts_with(origin))
            continue;
        auto const rest = url.substr(origin.size());
        if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
            return true;
    }
    return false;
}

void HeadlessWindowSystem::add_window(WindowState state)
{
    std::lock_guard lock(m_mutex);
    m_windows.push_back(std::move(state));
}

Status<> HeadlessWindowSystem::show(std::string const& label)
{
    return update(label, [](WindowState& state, auto&) { state.visible = true; state.minimized = false; });
}

Status<> HeadlessWindowSystem::set_focus(std::string const& label)
{
    // Blurring and focusing happen under two separate locks, so every other window's focus-false
    // event goes out before the target's focus-true event.
    std::vector<std::string> blurred;
    {
        std::lock_guard lock(m_mutex);
        if (find(label) == m_windows.end())
            return Err { std::string(not_found_text) };
        for (auto& window : m_windows) {
            if (window.label != label && window.focused) {
                window.focused = false;
                blurred.push_back(window.label);
            }
        }
    }
    for (auto const& other : blurred)
        emit(other, "window:focus", false);
    return update(label, [](WindowState& state, auto& events) {
        // Focusing a window that is already focused sends no event.
        if (!state.focused)
            events.emplace_back("window:focus", true);
        state.focused = true;
    });
}

Status<> HeadlessWindowSystem::minimize(std::string const& label)
{
    return update(label, [](WindowState& state, auto&) { state.minimized = true; });
}

Status<> HeadlessWindowSystem::maximize(std::string const& label)
{
    return update(label, [&](WindowState& state, auto& events) {
        if (state.maximized)
            return;
        // One entry is saved per maximize, because a window that is already maximized returns
        // early. A window that was maximized by the configuration has no entry, so unmaximize
        // keeps its size but still emits window:resized.
        m_restore_sizes.emplace_back(label, std::pair { state.width, state.height });
        auto screen = headless_monitor();
        state.maximized = true;
        state.x = screen.x;
        state.y = screen.y;
        state.width = screen.width;
        state.height = screen.height;
        events.emplace_back("window:resized", size_payload(state));
    });
}

Status<> HeadlessWindowSystem::unmaximize(std::string const& label)
{
    return update(label, [&](WindowState& state, auto& events) {
        if (!state.maximized)
            return;
        state.maximized = false;
        // Uses the first saved entry for the label and erases it, so a later maximize saves a
        // fresh size.
        auto saved = std::find_if(m_restore_sizes.begin(), m_restore_sizes.end(), [&](auto const& entry) { return entry.first == label; });
        if (saved != m_restore_sizes.end()) {
            state.width = saved->second.first;
            state.height = saved->second.second;
            m_restore_sizes.erase(saved);
        }
        events.emplace_back("window:resized", size_payload(state));
    });
}

Status<> HeadlessWindowSystem::internal_toggle_maximize(std::string const& label)
{
    // The state is read and the toggle is applied as two separately locked steps.
    auto maximized = is_maximized(label);
    if (maximized.is_error())
        return Err { maximized.release_error() };
    return maximized.value() ? unmaximize(label) : maximize(label);
}

Status<> HeadlessWindowSystem::close(std::string const& label)
{
    {
        std::lock_guard lock(m_mutex);
        auto window = find(label);
        if (window == m_windows.end())
            return Err { std::string(not_found_text) };
        m_windows.erase(window);
        // Drops the saved size so that a later window with the same label does not inherit it.
        std::erase_if(m_restore_sizes, [&](auto const& entry) { return entry.first == label; });
    }
    // Sent after the record is gone, with a null payload.
    emit(label, "window:destroyed", nullptr);
    return Empty {};
}

Status<> HeadlessWindowSystem::start_dragging(std::string const& label)
{
    // No pointer to follow; the window stays where it is.
    return update(label, [](WindowState&, auto&) { });
}

Status<> HeadlessWindowSystem::set_title(std::string const& label, std::string const& title)
{
    return update(label, [&](WindowState& state, auto&) { state.title = title; });
}

Result<bool> HeadlessWindowSystem::is_maximized(std::string const& label)
{
    auto current = state(label);
    if (current.is_error())
        return Err { current.release_error() };
    return current.value().maximized;
}

Result<WindowState> HeadlessWindowSystem::state(std::string const& label)
{
    std::lock_guard lock(m_mutex);
    auto window = find(label);
    if (window == m_windows.end())
        return Err { std::string(not_found_text) };
    return *window;
}

std::vector<std::string> HeadlessWindowSystem::labels()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> result;
    for (auto const& window : m_windows)
        result.push_back(window.label);
    return result;
}

std::vector<Monitor> HeadlessWindowSystem::monitors() { return { headless_monitor() }; }

std::optional<Monitor> HeadlessWindowSystem::primary_monitor() { return headless_monitor(); }

std::optional<Monitor> HeadlessWindowSystem::current_monitor(std::string const& label)
{
    // An unknown label gives an empty optional instead of an error.
    if (state(label).is_error())
        return {};
    return headless_monitor();
}

std::pair<double, double> HeadlessWindowSystem::cursor_position() { return { 0, 0 }; }

Status<> HeadlessWindowSystem::create_webview_window(WebviewWindowSpec const& spec)
{
    if (!is_own_page(spec.url))
        return Err { not_own_page_text(spec.url) };
    WindowState state;
    state.label = spec.label;
    state.url = spec.url;
    state.title = spec.title;
    state.width = spec.width;
    state.height = spec.height;
    state.min_width = spec.min_width;
    state.min_height = spec.min_height;
    state.decorated = spec.decorations;
    state.resizable = spec.resizable;
    state.visible = spec.visible;
    // Without center, x and y keep the defaults of WindowState.
    if (spec.center) {
        auto screen = headless_monitor();
        state.x = (screen.width - spec.width) / 2;
        state.y = (screen.height - spec.height) / 2;
    }
    {
        std::lock_guard lock(m_mutex);
        // The label check runs after the URL check and takes the lock, so a refused URL is
        // reported even when the label is a duplicate.
        if (find(spec.label) != m_windows.end())
            return Err { "a window with label " + spec.label + " already exists" };
        m_windows.push_back(state);
    }
    emit(spec.label, "window:created", json::Json { { "label", spec.label } });
    // Focusing comes after window:created is emitted, so listeners see the creation before any
    // focus events; an unknown-label error from set_focus is passed on even though the window was
    // added.
    if (spec.focus)
        return set_focus(spec.label);
    return Empty {};
}

std::shared_ptr<HeadlessWindowSystem> make_headless_windows(config::AppContext const& context)
{
    auto windows = std::make_shared<HeadlessWindowSystem>();
    // Entries with create set to false are skipped. A missing x or y becomes 0. Unlike
    // create_webview_window, no URL or duplicate-label check is made here.
    for (auto const& config : context.config.windows) {
        if (!config.create)
            continue;
        WindowState state;
        state.label = config.label;
        state.url = config.url;
        state.title = config.title;
        state.width = config.width;
        state.height = config.height;
        state.x = config.x.value_or(0);
        state.y = config.y.value_or(0);
        state.min_width = config.min_width;
        state.min_height = config.min_height;
        state.visible = config.visible;
        state.decorated = config.decorations;
        state.resizable = config.resizable;
        state.maximizable = config.maximizable;
        state.minimizable = config.minimizable;
        state.closable = config.closable;
        state.maximized = config.maximized;
        state.fullscreen = config.fullscreen;
        state.always_on_top = config.always_on_top;
        windows->add_window(std::move(state));
    }
    return windows;
}

}
