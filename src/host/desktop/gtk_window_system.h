#pragma once

#include "services/window/window_system.h"

namespace korvane::host::desktop {

class DesktopHost;

// The window commands of the pages, carried out on the GTK windows of the
// host. Calls made off the main thread are run on it and waited for.
class GtkWindowSystem final : public services::window::WindowSystem {
public:
    // The host the commands act on; null once it is gone, after which every
    // label is unknown.
    void attach(DesktopHost* host) { m_host = host; }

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
    DesktopHost* m_host = nullptr;
};

}
