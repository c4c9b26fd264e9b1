#pragma once

#include "support/json/json.h"
#include "support/result.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::services::window {

// What the page may learn about one window. The desktop host fills it from
// its GTK window; the headless host keeps it as its record.
struct WindowState {
    std::string label;
    std::string url;
    std::string title;
    // Logical pixels.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::optional<double> min_width;
    std::optional<double> min_height;
    double scale_factor = 1;
    bool visible = false;
    bool focused = false;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool decorated = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool enabled = true;
    bool always_on_top = false;
    // "light" or "dark".
    std::string theme = "light";
};

// `plugin:webview|create_webview_window`: a new top-level window with a web view.
struct WebviewWindowSpec {
    std::string label;
    // A path of the embedded assets ("index.html?workspaceId=…") or the page's own address.
    std::string url = "index.html";
    std::string title = "Korvane";
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool decorations = true;
    bool center = false;
    bool focus = true;
    bool visible = true;
    bool resizable = true;
};

struct Monitor {
    std::string name;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double scale_factor = 1;
};

// The windows of the host. The window and webview services call it on the
// thread that routes the call (the GTK main thread in the desktop host, a
// connection thread in the test transport), so implementations guard their
// own state. Every label-taking call fails with "window not found" for a
// label that names no window.
//
// Window events go out through services::emit_event with the window's label:
// "window:resized" {"width","height"}, "window:moved" {"x","y"},
// "window:focus" true/false, "window:created" {"label"},
// "window:close-requested" null,
// "window:destroyed" null.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual Status<> show(std::string const& label) = 0;
    virtual Status<> set_focus(std::string const& label) = 0;
    virtual Status<> minimize(std::string const& label) = 0;
    virtual Status<> maximize(std::string const& label) = 0;
    virtual Status<> unmaximize(std::string const& label) = 0;
    // Maximises a restored window and restores a maximised one (a double click on the drag region).
    virtual Status<> internal_toggle_maximize(std::string const& label) = 0;
    virtual Status<> close(std::string const& label) = 0;
    // Begins a move of the window by the pointer (a press on the drag region).
    virtual Status<> start_dragging(std::string const& label) = 0;
    virtual Status<> set_title(std::string const& label, std::string const& title) = 0;

    virtual Result<bool> is_maximized(std::string const& label) = 0;
    // Every other read-only query answers from this.
    virtual Result<WindowState> state(std::string const& label) = 0;
    // Labels of every open window, in creation order.
    virtual std::vector<std::string> labels() = 0;

    virtual std::vector<Monitor> monitors() = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;
    // The monitor that holds the window, if known.
    virtual std::optional<Monitor> current_monitor(std::string const& label) = 0;
    virtual std::pair<double, double> cursor_position() = 0;

    // Fails with "a window with label L already exists" for a label in use,
    // and with not_own_page_text for an address that is not one of the
    // program's own pages: a window the page opens never shows anything else.
    virtual Status<> create_webview_window(WebviewWindowSpec const& spec) = 0;
};

// Registers every `plugin:window|…` and `plugin:webview|…` command against
// `system`. The host calls it once, before the first page call.
void register_window_service(std::shared_ptr<WindowSystem> system);

// The refusal of a window on `url`, an address outside the program's own pages.
std::string not_own_page_text(std::string_view url);

// Reads the arguments of `plugin:webview|create_webview_window`:
// {"options":{"label","url","title","width","height","minWidth","minHeight",
// "decorations","center","focus","visible","resizable"}} (or the same keys
// at the top level).
Result<WebviewWindowSpec> read_webview_window_spec(json::Json const& arguments);

}
