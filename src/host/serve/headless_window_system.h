#pragma once

#include "config/app_context.h"
#include "services/window/window_system.h"

#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace korvane::host::serve {

// The windows of `korvane --serve`: each window is a record (label, URL,
// title, size, state) that is never shown; the commands act on the record
// and send the same window events as the desktop host.
class HeadlessWindowSystem final : public services::window::WindowSystem {
public:
    // Records a window created at start-up from the configuration.
    void add_window(services::window::WindowState state);
    // The port of the transport that serves the pages: a window may show a
    // page at http://127.0.0.1:port or http://localhost:port, or a path.
    void set_page_port(std::uint16_t port);

    Status<> show(std::string const& label) override;
    Status<> set_focus(std::string const& label) override;
    Status<> minimize(std::string const& label) override;
    Status<> maximize(std::string const& label) override;
    Status<> unmaximize(std::string const& label) override;
    Status<> internal_toggle_maximize(std::string const& label) override;
    Status<> close(std::string const& label) override;
    Status<> start_dragging(std::string const& label) override;
    Status<> set_title(std::string const& label, std::string const& title) override;
    Result<bool> is_maximized(std::string const& label) override;
    Result<services::window::WindowState> state(std::string const& label) override;
    std::vector<std::string> labels() override;
    std::vector<services::window::Monitor> monitors() override;
    std::optional<services::window::Monitor> primary_monitor() override;
    std::optional<services::window::Monitor> current_monitor(std::string const& label) override;
    std::pair<double, double> cursor_position() override;
    Status<> create_webview_window(services::window::WebviewWindowSpec const& spec) override;

private:
    // Runs `change` on the record under the lock; "window not found" without one.
    template<typename Change>
    Status<> update(std::string const& label, Change change);
    std::vector<services::window::WindowState>::iterator find(std::string const& label);

    bool is_own_page(std::string_view url);

    std::mutex m_mutex;
    std::optional<std::uint16_t> m_page_port;
    std::vector<services::window::WindowState> m_windows;
    // The size a maximised window returns to.
    std::vector<std::pair<std::string, std::pair<double, double>>> m_restore_sizes;
};

// The one display the headless host pretends to have.
services::window::Monitor headless_monitor();

// The windows the configuration creates at start-up, recorded.
std::shared_ptr<HeadlessWindowSystem> make_headless_windows(config::AppContext const& context);

}
