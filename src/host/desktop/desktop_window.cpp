#include "host/desktop/desktop_window.h"

#include "calls/host_events.h"
#include "calls/page_lifecycle.h"
#include "config/app_context.h"
#include "host/command_router.h"
#include "host/desktop/bridge.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/gtk_dialogs.h"
#include "host/desktop/page_scripts.h"
#include "host/desktop/rendering.h"
#include "host/desktop/script_dialogs.h"
#include "host/desktop/tiled_frame.h"
#include "host/desktop/window_icon.h"
#include "support/json/message.h"

#include <cmath>
#include <cstdio>

namespace korvane::host::desktop {

namespace {

GObjectPtr<GdkTexture> icon_texture(WindowIcon const& icon)
{
    auto const expected = std::size_t(icon.width) * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected)
        return {};
    // The pixels are compiled in and outlive every window: no copy needed.
    auto* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    auto texture = GObjectPtr<GdkTexture>::adopt(
        gdk_memory_texture_new(int(icon.width), int(icon.height), GDK_MEMORY_R8G8B8A8, bytes, std::size_t(icon.width) * 4));
    g_bytes_unref(bytes);
    return texture;
}

void add_script(WebKitUserContentManager* manager, std::string_view source, char const* world)
{
    std::string const text(source);
    // Only our own origin gets the bridge; a page the web view was led to
    // elsewhere never sees it.
    char const* allow_list[] = { "korvane://localhost/*", nullptr };
    auto* script = world
        ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow_list, nullptr)
        : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

// WebKit finds a key's editing command (Backspace, Ctrl+A, the arrows) by
// handing each key to a hidden text view of its own, a child of the web
// view. Editable, that view also takes in every typed character (its text
// only grows) and restarts its caret blink: a frame clock tick that draws
// nothing, after which GTK holds the page's next frame back for up to a
// frame interval. Read-only, it still reports the same commands; only its
// emoji shortcut (Ctrl+.) follows the editable state, so it is enabled again.
void quiet_key_binding_view(GtkWidget* web_view)
{
    for (auto* child = gtk_widget_get_first_child(web_view); child; child = gtk_widget_get_next_sibling(child)) {
        if (!GTK_IS_TEXT_VIEW(child))
            continue;
        gtk_text_view_set_editable(GTK_TEXT_VIEW(child), FALSE);
        gtk_widget_action_set_enabled(child, "misc.insert-emoji", TRUE);
    }
}

// While a native select's menu is open the page hears of no pointer motion,
// so its tooltip keeps the text of what the pointer rested on before; once
// the menu closes, GTK would show that text where the pointer is now, over
// whatever is there. From the menu's opening no tooltip shows until the
// pointer moves on the page, which then tells the tooltip it has now.
constexpr char const* tooltip_held_key = "korvane-tooltip-held";

struct HeldTooltip {
    // Where the pointer came onto the page; moving from there lets go.
    bool placed = false;
    double x = 0;
    double y = 0;
};

HeldTooltip* held_tooltip(GtkWidget* web_view)
{
    return static_cast<HeldTooltip*>(g_object_get_data(G_OBJECT(web_view), tooltip_held_key));
}

gboolean hold_tooltip(WebKitWebView* web_view, WebKitOptionMenu*, GdkRectangle*, gpointer)
{
    g_object_set_data_full(G_OBJECT(web_view), tooltip_held_key, new HeldTooltip,
        [](gpointer held) { delete static_cast<HeldTooltip*>(held); });
    // WebKit shows its own menu.
    return FALSE;
}

void on_pointer_enter(GtkEventControllerMotion* controller, double x, double y, gpointer)
{
    if (auto* held = held_tooltip(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller))))
        *held = { true, x, y };
}

void on_pointer_leave(GtkEventControllerMotion* controller, gpointer)
{
    if (auto* held = held_tooltip(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller))))
        held->placed = false;
}

void on_pointer_motion(GtkEventControllerMotion* controller, double x, double y, gpointer)
{
    auto* web_view = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    auto* held = held_tooltip(web_view);
    if (!held)
        return;
    if (!held->placed)
        *held = { true, x, y };
    else if (x != held->x || y != held->y)
        g_object_set_data(G_OBJECT(web_view), tooltip_held_key, nullptr);
}

gboolean on_query_tooltip(GtkWidget* web_view, int, int, gboolean, GtkTooltip*, gpointer)
{
    if (held_tooltip(web_view))
        g_signal_stop_emission_by_name(web_view, "query-tooltip");
    return FALSE;
}

void hold_stale_tooltips(WebKitWebView* web_view)
{
    g_signal_connect(web_view, "show-option-menu", G_CALLBACK(hold_tooltip), nullptr);
    g_signal_connect(web_view, "query-tooltip", G_CALLBACK(on_query_tooltip), nullptr);
    auto* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "enter", G_CALLBACK(on_pointer_enter), nullptr);
    g_signal_connect(motion, "leave", G_CALLBACK(on_pointer_leave), nullptr);
    g_signal_connect(motion, "motion", G_CALLBACK(on_pointer_motion), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(web_view), motion);
}

}

DesktopWindow::DesktopWindow(DesktopHost& host, WindowOptions const& options)
    : m_host(host)
    , m_label(options.label)
    , m_url(options.url)
    , m_min_width(options.min_width)
    , m_min_height(options.min_height)
    , m_devtools(options.devtools)
{
    m_content_manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    install_user_content();

    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options.devtools);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    apply_page_settings(settings);

    m_web_view = GObjectPtr<WebKitWebView>::retain(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", host.web_context(),
        "network-session", host.network_session(),
        "user-content-manager", m_content_manager.get(),
        "settings", settings,
        nullptr)));
    g_object_unref(settings);
    quiet_key_binding_view(GTK_WIDGET(m_web_view.get()));
    hold_stale_tooltips(m_web_view.get());

    m_window = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(host.application())));
    // The native dialogs find the calling window by this key.
    g_object_set_data_full(G_OBJECT(m_window.get()), gtk_dialogs::window_label_key, g_strdup(m_label.c_str()), g_free);
    gtk_window_set_title(m_window.get(), options.title.c_str());
    gtk_window_set_default_size(m_window.get(), int(std::lround(options.width)), int(std::lround(options.height)));
    gtk_window_set_decorated(m_window.get(), options.decorations);
    gtk_window_set_resizable(m_window.get(), options.resizable);
    // The minimum belongs to the content, so the window can never be made
    // smaller than the page was laid out for.
    if (m_min_width || m_min_height)
        gtk_widget_set_size_request(GTK_WIDGET(m_web_view.get()),
            m_min_width ? int(std::lround(*m_min_width)) : -1,
            m_min_height ? int(std::lround(*m_min_height)) : -1);
    gtk_window_set_child(m_window.get(), tiled_frame_new(GTK_WIDGET(m_web_view.get())));

    connect_swapped(m_window.get(), "destroy", on_destroy, this);
    connect_swapped(m_window.get(), "close-request", on_close_request, this);
    g_signal_connect_data(m_window.get(), "realize", G_CALLBACK(on_realize), this, nullptr,
        static_cast<GConnectFlags>(G_CONNECT_SWAPPED | G_CONNECT_AFTER));
    connect_swapped(m_window.get(), "map", on_map, this);
    connect_swapped(m_window.get(), "notify::maximized", on_maximized_changed, this);
    connect_swapped(m_window.get(), "notify::is-active", on_active_changed, this);
    connect_swapped(m_web_view.get(), "notify::zoom-level", on_zoom_changed, this);
    connect_swapped(m_web_view.get(), "decide-policy", on_decide_policy, this);
    connect_swapped(m_web_view.get(), "script-dialog", on_script_dialog, this);
    connect_swapped(m_web_view.get(), "load-changed", on_load_changed, this);
    install_input_handling();

    if (options.maximized)
        gtk_window_maximize(m_window.get());
    if (options.fullscreen)
        gtk_window_fullscreen(m_window.get());

    webkit_web_view_load_uri(m_web_view.get(), m_url.c_str());

    if (options.visible) {
        if (options.focus)
            gtk_window_present(m_window.get());
        else
            gtk_widget_set_visible(GTK_WIDGET(m_window.get()), TRUE);
    }
}

DesktopWindow::~DesktopWindow()
{
    if (m_asking_to_close) {
        g_cancellable_cancel(m_asking_to_close);
        g_clear_object(&m_asking_to_close);
    }
    if (m_surface)
        g_signal_handlers_disconnect_by_data(m_surface, this);
    if (m_content_manager)
        g_signal_handlers_disconnect_by_data(m_content_manager.get(), this);
    if (m_web_view)
        g_signal_handlers_disconnect_by_data(m_web_view.get(), this);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window.get(), this);
        // Still open when the host goes away first (the application quit).
        if (!m_destroyed)
            gtk_window_destroy(m_window.get());
    }
}

void DesktopWindow::install_user_content()
{
    auto* manager = m_content_manager.get();
    add_script(manager, page_bridge_script(m_label), nullptr);
    add_script(manager, link_opener_script(), nullptr);
    add_script(manager, isolated_bridge_script(), bridge_world);
    add_script(manager, input_count_script(), bridge_world);
    // Connected before registering, so no message can slip past.
    connect_swapped(manager, "script-message-with-reply-received::korvane", on_bridge_message, this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler, bridge_world);
    if (m_host.traces_startup() && m_label == "main") {
        add_script(manager, startup_trace_script(), bridge_world);
        connect_swapped(manager, "script-message-received::korvaneStartup", on_startup_trace_message, this);
        webkit_user_content_manager_register_script_message_handler(manager, startup_trace_handler, bridge_world);
    }
}

void DesktopWindow::install_input_handling()
{
    m_input_order = std::make_unique<InputOrder>(m_window.get(), m_web_view.get());

    // Remembers the pointer press a start_dragging call will hand to the
    // window manager; the press itself goes on to the page.
    auto* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    connect_swapped(legacy, "event", on_window_event, this);
    gtk_widget_add_controller(GTK_WIDGET(m_window.get()), legacy);

    // Ctrl with the wheel would zoom the page; the page keeps its size.
    auto* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
    connect_swapped(scroll, "scroll", on_scroll, this);
    gtk_widget_add_controller(GTK_WIDGET(m_window.get()), scroll);
}

std::string DesktopWindow::current_uri() const
{
    auto const* uri = m_web_view ? webkit_web_view_get_uri(m_web_view.get()) : nullptr;
    return uri ? uri : "";
}

bool DesktopWindow::shows_local_page() const
{
    return is_local_page_uri(current_uri());
}

void DesktopWindow::show()
{
    gtk_widget_set_visible(GTK_WIDGET(m_window.get()), TRUE);
}

void DesktopWindow::focus()
{
    gtk_window_present(m_window.get());
}

void DesktopWindow::minimize()
{
    gtk_window_minimize(m_window.get());
}

void DesktopWindow::maximize()
{
    gtk_window_maximize(m_window.get());
}

void DesktopWindow::unmaximize()
{
    gtk_window_unmaximize(m_window.get());
}

void DesktopWindow::toggle_maximize()
{
    if (is_maximized())
        unmaximize();
    else
        maximize();
}

void DesktopWindow::close()
{
    // As if the user closed it: close-request runs first.
    gtk_window_close(m_window.get());
}

void DesktopWindow::set_title(std::string const& title)
{
    gtk_window_set_title(m_window.get(), title.c_str());
}

bool DesktopWindow::is_maximized() const
{
    return gtk_window_is_maximized(m_window.get());
}

void DesktopWindow::start_dragging()
{
    if (!m_press || !m_surface || !GDK_IS_TOPLEVEL(m_surface))
        return;
    gdk_toplevel_begin_move(GDK_TOPLEVEL(m_surface), m_press->device.get(), m_press->button, m_press->x, m_press->y, m_press->time);
    m_press.reset();
}

services::window::WindowState DesktopWindow::state() const
{
    services::window::WindowState state;
    auto* widget = GTK_WIDGET(m_window.get());
    state.label = m_label;
    state.url = current_uri();
    if (auto const* title = gtk_window_get_title(m_window.get()))
        state.title = title;
    int width = gtk_widget_get_width(widget);
    int height = gtk_widget_get_height(widget);
    if (width == 0 || height == 0)
        gtk_window_get_default_size(m_window.get(), &width, &height);
    state.width = width;
    state.height = height;
    state.min_width = m_min_width;
    state.min_height = m_min_height;
    state.scale_factor = gtk_widget_get_scale_factor(widget);
    state.visible = gtk_widget_get_visible(widget);
    state.focused = gtk_window_is_active(m_window.get());
    state.maximized = gtk_window_is_maximized(m_window.get());
    if (m_surface && GDK_IS_TOPLEVEL(m_surface))
        state.minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(m_surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
    state.fullscreen = gtk_window_is_fullscreen(m_window.get());
    state.decorated = gtk_window_get_decorated(m_window.get());
    state.resizable = gtk_window_get_resizable(m_window.get());
    state.closable = gtk_window_get_deletable(m_window.get());
    gboolean prefers_dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
    state.theme = prefers_dark ? "dark" : "light";
    return state;
}

void DesktopWindow::deliver_event(services::HostEvent const& event)
{
    // Host events are for our own pages only.
    if (!shows_local_page())
        return;
    auto const script = event_delivery_script(event.window_label, event.event, event.payload);
    webkit_web_view_evaluate_javascript(m_web_view.get(), script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void DesktopWindow::emit_resized()
{
    auto* widget = GTK_WIDGET(m_window.get());
    json::Json payload = { { "width", gtk_widget_get_width(widget) }, { "height", gtk_widget_get_height(widget) } };
    services::emit_event({ m_label, "window:resized", std::move(payload) });
}

void DesktopWindow::on_load_changed(DesktopWindow* self, WebKitLoadEvent event, WebKitWebView*)
{
    // A new load replaces the page: what the old one left open (a transaction,
    // watches, file handles) must not outlive it.
    if (event == WEBKIT_LOAD_STARTED)
        services::notify_page_gone(self->m_label);
    if (event == WEBKIT_LOAD_COMMITTED)
        self->m_input_order->page_replaced();
    if (self->m_label == "main" && self->m_host.traces_startup()) {
        if (event == WEBKIT_LOAD_STARTED)
            self->m_host.trace_startup("page load started");
        else if (event == WEBKIT_LOAD_COMMITTED)
            self->m_host.trace_startup("page load committed");
        else if (event == WEBKIT_LOAD_FINISHED)
            self->m_host.trace_startup("page load finished");
    }
}

void DesktopWindow::on_destroy(DesktopWindow* self, GtkWidget*)
{
    self->m_destroyed = true;
    services::notify_page_gone(self->m_label);
    services::emit_event({ self->m_label, "window:destroyed", nullptr });
    self->m_host.forget_window(*self);
}

gboolean DesktopWindow::on_close_request(DesktopWindow* self, GtkWindow*)
{
    // The page is asked first, unless it cannot answer: another page, or one
    // that has stopped responding, never keeps the window open.
    auto* view = self->m_web_view.get();
    if (!self->m_may_close && self->shows_local_page() && webkit_web_view_get_is_web_process_responsive(view)) {
        if (!self->m_asking_to_close) {
            self->m_asking_to_close = g_cancellable_new();
            auto const body = may_close_call();
            webkit_web_view_call_async_javascript_function(view, body.data(), gssize(body.size()), nullptr, nullptr, nullptr,
                self->m_asking_to_close, on_close_answer, self);
        }
        return TRUE;
    }
    self->m_may_close = false;
    services::emit_event({ self->m_label, "window:close-requested", nullptr });
    return FALSE;
}

void DesktopWindow::on_close_answer(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    auto* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    bool const cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    // A failed question (the page went away meanwhile) does not keep the window open.
    bool const may_close = error || !value || !jsc_value_is_boolean(value) || jsc_value_to_boolean(value);
    if (error)
        g_error_free(error);
    if (value)
        g_object_unref(value);
    if (cancelled)
        return;
    auto* self = static_cast<DesktopWindow*>(data);
    g_clear_object(&self->m_asking_to_close);
    if (!may_close)
        return;
    self->m_may_close = true;
    gtk_window_close(self->m_window.get());
}

void DesktopWindow::on_realize(DesktopWindow* self, GtkWidget*)
{
    self->m_surface = gtk_native_get_surface(GTK_NATIVE(self->m_window.get()));
    self->m_input_order->set_surface(self->m_surface);
    if (!self->m_surface)
        return;
    connect_swapped(self->m_surface, "layout", on_surface_layout, self);
    // GTK 4 sets window icons only from icon themes; the toplevel takes
    // textures directly.
    if (auto texture = icon_texture(default_window_icon()); texture && GDK_IS_TOPLEVEL(self->m_surface)) {
        GList list = { texture.get(), nullptr, nullptr };
        gdk_toplevel_set_icon_list(GDK_TOPLEVEL(self->m_surface), &list);
    }
}

void DesktopWindow::on_map(DesktopWindow* self, GtkWidget*)
{
    if (self->m_shown_once)
        return;
    self->m_shown_once = true;
    if (self->m_label == "main")
        self->m_host.trace_startup("window shown");
}

void DesktopWindow::on_surface_layout(DesktopWindow* self, int width, int height, GdkSurface*)
{
    if (width == self->m_last_width && height == self->m_last_height)
        return;
    self->m_last_width = width;
    self->m_last_height = height;
    self->emit_resized();
}

void DesktopWindow::on_maximized_changed(DesktopWindow* self, GParamSpec*, GtkWindow*)
{
    // The title bar's Maximize/Restore button follows resize events.
    self->emit_resized();
}

void DesktopWindow::on_active_changed(DesktopWindow* self, GParamSpec*, GtkWindow* window)
{
    services::emit_event({ self->m_label, "window:focus", bool(gtk_window_is_active(window)) });
}

void DesktopWindow::on_zoom_changed(DesktopWindow*, GParamSpec*, WebKitWebView* web_view)
{
    if (webkit_web_view_get_zoom_level(web_view) != 1.0)
        webkit_web_view_set_zoom_level(web_view, 1.0);
}

gboolean DesktopWindow::on_bridge_message(DesktopWindow* self, JSCValue* message, WebKitScriptMessageReply* reply, WebKitUserContentManager*)
{
    auto* context = jsc_value_get_context(message);
    std::string text;
    if (jsc_value_is_string(message)) {
        g_autofree char* raw = jsc_value_to_string(message);
        text = raw ? raw : "";
    }
    auto call = json::parse_message(text);
    auto& parsed = call.members;
    bool const args_too_deep = std::erase(call.too_deep, "args") > 0;
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string() || !call.too_deep.empty()) {
        webkit_script_message_reply_return_error_message(reply, json::to_compact_text(json::Json("invalid bridge message")).c_str());
        return TRUE;
    }

    Invocation invocation;
    invocation.command = parsed["cmd"].get<std::string>();
    if (args_too_deep)
        invocation.refused_arguments = json::too_deep_text();
    else if (auto arguments = parsed.find("args"); arguments != parsed.end())
        invocation.arguments = std::move(*arguments);
    if (auto bytes = parsed.find("bytes"); bytes != parsed.end() && bytes->is_boolean())
        invocation.has_bytes_payload = bytes->get<bool>();
    invocation.window_label = self->m_label;
    invocation.web_view = make_calling_web_view(self->m_web_view.get());
    invocation.reply = make_reply_channel(reply, context, invocation.command);

    // Whether the caller is our own page comes from what the web view shows,
    // never from the message.
    CallOrigin origin { self->m_label, self->shows_local_page() };
    if (self->m_host.traces_startup() && self->m_host_calls++ == 0)
        self->m_host.trace_startup("first host call");
    route_command(std::move(invocation), origin);
    return TRUE;
}

void DesktopWindow::on_startup_trace_message(DesktopWindow* self, JSCValue* message, WebKitUserContentManager*)
{
    g_autofree char* raw = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
    std::string const text = raw ? raw : "";
    if (text != "splash-dismissed") {
        self->m_host.trace_startup(("page: " + text + " ms").c_str());
        return;
    }
    auto const what = "splash dismissed (" + std::to_string(self->m_host_calls) + " host calls)";
    self->m_host.trace_startup(what.c_str());
}

gboolean DesktopWindow::on_decide_policy(DesktopWindow*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, WebKitWebView*)
{
    // Pages never open web-view windows of their own; links meant for a new
    // window go to the default application through the opener script.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean DesktopWindow::on_script_dialog(DesktopWindow* self, WebKitScriptDialog* dialog, WebKitWebView*)
{
    return script_dialogs::show(self->m_window.get(), dialog);
}

gboolean DesktopWindow::on_window_event(DesktopWindow* self, GdkEvent* event, GtkEventControllerLegacy*)
{
    if (self->m_input_order->take(event))
        return TRUE;
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS: {
        Press press;
        press.device = GObjectPtr<GdkDevice>::retain(gdk_event_get_device(event));
        press.button = int(gdk_button_event_get_button(event));
        gdk_event_get_position(event, &press.x, &press.y);
        press.time = gdk_event_get_time(event);
        self->m_press = std::move(press);
        break;
    }
    case GDK_BUTTON_RELEASE:
        self->m_press.reset();
        break;
    default:
        break;
    }
    return FALSE;
}

gboolean DesktopWindow::on_scroll(DesktopWindow*, double, double, GtkEventControllerScroll* controller)
{
    auto const modifiers = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
    return (modifiers & GDK_CONTROL_MASK) != 0;
}

}
