#pragma once

#include "calls/host_events.h"
#include "host/desktop/gobject_ptr.h"
#include "host/desktop/input_order.h"
#include "host/desktop/webkit.h"
#include "services/window/window_system.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane::host::desktop {

class DesktopHost;

// Developer tools of a window whose configuration leaves them unset: on in
// development builds only.
#ifdef NDEBUG
inline constexpr bool default_devtools = false;
#else
inline constexpr bool default_devtools = true;
#endif

// What a window is made from: the main window's configuration or the page's
// create_webview_window call.
struct WindowOptions {
    std::string label;
    // Absolute address the web view loads.
    std::string url;
    std::string title = "Korvane";
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool decorations = true;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool maximized = false;
    bool fullscreen = false;
    bool devtools = false;
};

// One top-level window with its web view. Owned by the DesktopHost; lives
// until GTK destroys the window.
class DesktopWindow {
public:
    DesktopWindow(DesktopHost& host, WindowOptions const& options);
    ~DesktopWindow();

    DesktopWindow(DesktopWindow const&) = delete;
    DesktopWindow& operator=(DesktopWindow const&) = delete;

    std::string const& label() const { return m_label; }
    GtkWindow* gtk_window() const { return m_window.get(); }
    WebKitWebView* web_view() const { return m_web_view.get(); }

    // The address the web view shows now, as WebKit reports it.
    std::string current_uri() const;
    bool shows_local_page() const;

    void show();
    void focus();
    void minimize();
    void maximize();
    void unmaximize();
    void toggle_maximize();
    void close();
    void set_title(std::string const& title);
    bool is_maximized() const;
    // Hands the window to the window manager for a move by the pointer
    // button that is held down now; does nothing when none is.
    void start_dragging();
    services::window::WindowState state() const;

    // Hands a host event to this window's page.
    void deliver_event(services::HostEvent const& event);

private:
    void install_user_content();
    void install_input_handling();
    void emit_resized();

    static void on_destroy(DesktopWindow* self, GtkWidget*);
    static void on_load_changed(DesktopWindow* self, WebKitLoadEvent event, WebKitWebView*);
    static gboolean on_close_request(DesktopWindow* self, GtkWindow*);
    static void on_close_answer(GObject* source, GAsyncResult* result, gpointer data);
    static void on_realize(DesktopWindow* self, GtkWidget*);
    static void on_map(DesktopWindow* self, GtkWidget*);
    static void on_surface_layout(DesktopWindow* self, int width, int height, GdkSurface*);
    static void on_maximized_changed(DesktopWindow* self, GParamSpec*, GtkWindow*);
    static void on_active_changed(DesktopWindow* self, GParamSpec*, GtkWindow*);
    static void on_zoom_changed(DesktopWindow* self, GParamSpec*, WebKitWebView*);
    static gboolean on_bridge_message(DesktopWindow* self, JSCValue* message, WebKitScriptMessageReply* reply, WebKitUserContentManager*);
    static void on_startup_trace_message(DesktopWindow* self, JSCValue* message, WebKitUserContentManager*);
    static gboolean on_decide_policy(DesktopWindow* self, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, WebKitWebView*);
    static gboolean on_script_dialog(DesktopWindow* self, WebKitScriptDialog* dialog, WebKitWebView*);
    static gboolean on_window_event(DesktopWindow* self, GdkEvent* event, GtkEventControllerLegacy*);
    static gboolean on_scroll(DesktopWindow* self, double dx, double dy, GtkEventControllerScroll*);

    DesktopHost& m_host;
    std::string m_label;
    std::string m_url;
    std::optional<double> m_min_width;
    std::optional<double> m_min_height;
    bool m_devtools = false;
    bool m_shown_once = false;
    bool m_destroyed = false;
    int m_last_width = 0;
    int m_last_height = 0;
    // Counted only while start-up is traced.
    unsigned m_host_calls = 0;

    GObjectPtr<GtkWindow> m_window;
    GObjectPtr<WebKitWebView> m_web_view;
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    GdkSurface* m_surface = nullptr;

    // The pointer press that may start a window move.
    struct Press {
        GObjectPtr<GdkDevice> device;
        int button = 0;
        double x = 0;
        double y = 0;
        guint32 time = 0;
    };
    std::optional<Press> m_press;
    std::unique_ptr<InputOrder> m_input_order;
    // Closing waits for the page's consent (its unsaved tabs), asked once at a time.
    GCancellable* m_asking_to_close = nullptr;
    bool m_may_close = false;
};

}
