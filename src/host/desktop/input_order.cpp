#include "host/desktop/input_order.h"

#include "host/desktop/page_scripts.h"

namespace korvane::host::desktop {

namespace {

// How often the page is asked again while input is held, what counts as a
// prompt answer, and how long the page's counts may stand still with prompt
// answers before the input they lack is taken as never coming.
constexpr guint poll_ms = 40;
constexpr gint64 prompt_us = 150 * 1000;
constexpr gint64 still_us = 3 * 1000 * 1000;

// How many of the key events counted last are remembered. WebKit queues the
// keys it has not yet sent, so while the page is behind (a burst of keys, a
// loaded machine) a key comes back only after every key queued before it has
// been answered: hundreds of events later, not a few. One missed counts twice,
// and the next click then waits for a key that never comes, seconds long.
constexpr std::size_t remembered_keys = 1024;

// Asked in the bridge world, where the page's counts are kept.
constexpr char const* input_seen_call
    = "const seen = window.__korvaneInputSeen;"
      "return typeof seen === 'function' ? seen() : null;";

// The events whose order against each other counts: what a user types and
// points with. Crossing and focus events go on at once.
bool is_ordered(GdkEventType type)
{
    switch (type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
    case GDK_TOUCHPAD_HOLD:
        return true;
    default:
        return false;
    }
}

bool is_key(GdkEvent* event)
{
    auto const type = gdk_event_get_event_type(event);
    return type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE;
}

bool is_button(GdkEvent* event)
{
    auto const type = gdk_event_get_event_type(event);
    return type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE;
}

unsigned count_in(JSCValue* answer, char const* name, unsigned otherwise)
{
    if (!answer || !jsc_value_is_object(answer))
        return otherwise;
    auto* member = jsc_value_object_get_property(answer, name);
    auto const counted = member && jsc_value_is_number(member) ? jsc_value_to_double(member) : -1;
    if (member)
        g_object_unref(member);
    return counted >= 0 ? unsigned(counted) : otherwise;
}

}

InputOrder::InputOrder(GtkWindow* window, WebKitWebView* web_view)
    : m_window(window)
    , m_web_view(web_view)
{
}

InputOrder::~InputOrder()
{
    stop_asking();
}

bool InputOrder::take(GdkEvent* event)
{
    if (m_handing_back) {
        count(event);
        return false;
    }
    // Menus and other popups have surfaces of their own and go on at once.
    if (!is_ordered(gdk_event_get_event_type(event)) || !m_surface || gdk_event_get_surface(event) != m_surface)
        return false;
    // A key the page left unhandled, which WebKit hands back to GTK for the
    // window's shortcuts: it has reached the page in its turn, and held, it
    // would go to the page a second time.
    if (is_key(event) && counted_already(event))
        return false;
    if (!m_held.empty()) {
        m_held.emplace_back(event);
        return true;
    }
    if (must_wait(event)) {
        m_held.emplace_back(event);
        start_waiting();
        return true;
    }
    count(event);
    return false;
}

void InputOrder::page_replaced()
{
    m_keys = {};
    m_buttons = {};
    stop_asking();
    go_on();
}

bool InputOrder::reaches_page(GdkEvent* event) const
{
    if (gdk_event_get_surface(event) != m_surface)
        return false;
    if (is_button(event))
        return true;
    auto* focus = gtk_window_get_focus(m_window);
    auto* view = GTK_WIDGET(m_web_view);
    return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
}

bool InputOrder::must_wait(GdkEvent* event) const
{
    if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS)
        return m_keys.outstanding();
    if (is_key(event))
        return m_buttons.outstanding() && reaches_page(event);
    return false;
}

void InputOrder::count(GdkEvent* event)
{
    if (is_button(event)) {
        if (reaches_page(event))
            ++m_buttons.sent;
        return;
    }
    if (!is_key(event) || !reaches_page(event))
        return;
    if (counted_already(event))
        return;
    // Held, so no other event can take its address. WebKit answers each key
    // before it sends the next, so one comes back once those queued before
    // it have been answered.
    if (m_counted.size() == remembered_keys)
        m_counted.pop_front();
    m_counted.emplace_back(event);
    ++m_keys.sent;
}

bool InputOrder::counted_already(GdkEvent* event) const
{
    for (auto const& counted : m_counted) {
        if (counted.event == event)
            return true;
    }
    return false;
}

void InputOrder::start_waiting()
{
    if (m_asking || m_poll_source)
        return;
    m_still_since = g_get_monotonic_time();
    m_last_keys = m_keys.taken;
    m_last_buttons = m_buttons.taken;
    ask_page();
}

void InputOrder::ask_page()
{
    m_asking = g_cancellable_new();
    m_asked_at = g_get_monotonic_time();
    webkit_web_view_call_async_javascript_function(m_web_view, input_seen_call, -1, nullptr,
        bridge_world, nullptr, m_asking, on_answer, this);
}

void InputOrder::stop_asking()
{
    if (m_poll_source)
        g_source_remove(std::exchange(m_poll_source, 0));
    if (m_asking) {
        // The answer, when it comes, finds the call cancelled and leaves this alone.
        g_cancellable_cancel(m_asking);
        g_clear_object(&m_asking);
    }
}

void InputOrder::on_answer(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    auto* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    bool const cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error)
        g_error_free(error);
    if (cancelled) {
        // Its InputOrder may be gone.
        if (value)
            g_object_unref(value);
        return;
    }
    auto* self = static_cast<InputOrder*>(data);
    g_clear_object(&self->m_asking);
    // A page without the counts (another page, a failed call) cannot say; the
    // input goes on as it came.
    auto const keys = count_in(value, "keys", self->m_keys.sent);
    auto const buttons = count_in(value, "buttons", self->m_buttons.sent);
    if (value)
        g_object_unref(value);
    self->page_answered(keys, buttons);
}

void InputOrder::page_answered(unsigned keys, unsigned buttons)
{
    if (keys >= m_keys.sent && buttons >= m_buttons.sent) {
        page_took(keys, buttons);
        return;
    }
    auto const now = g_get_monotonic_time();
    bool const prompt = now - m_asked_at < prompt_us;
    if (!prompt || keys != m_last_keys || buttons != m_last_buttons) {
        m_still_since = now;
        m_last_keys = keys;
        m_last_buttons = buttons;
    } else if (now - m_still_since >= still_us) {
        page_took(keys, buttons);
        return;
    }
    m_poll_due = now + gint64(poll_ms) * 1000;
    m_poll_source = g_timeout_add(poll_ms, on_poll, this);
}

gboolean InputOrder::on_poll(gpointer data)
{
    auto* self = static_cast<InputOrder*>(data);
    self->m_poll_source = 0;
    // A host too busy to ask on time is not a page with nothing coming.
    if (g_get_monotonic_time() - self->m_poll_due > prompt_us)
        self->m_still_since = g_get_monotonic_time();
    self->ask_page();
    return G_SOURCE_REMOVE;
}

void InputOrder::page_took(unsigned keys, unsigned buttons)
{
    stop_asking();
    // Nothing was sent while the event was held. The page's own counts stand:
    // either it has everything, or its counts stood still short of it and the
    // rest was never going to arrive.
    m_keys = { keys, keys };
    m_buttons = { buttons, buttons };
    go_on();
}

void InputOrder::go_on()
{
    while (!m_held.empty()) {
        if (!m_surface || gdk_surface_is_destroyed(m_surface)) {
            m_held.clear();
            return;
        }
        // What was handed back ahead of this one is the page's to take first.
        if (must_wait(m_held.front().event)) {
            start_waiting();
            return;
        }
        HeldEvent next = std::move(m_held.front());
        m_held.pop_front();
        m_handing_back = true;
        gboolean handled = FALSE;
        // As GDK delivers an event: through the surface to GTK, and so to this
        // window's controllers again.
        g_signal_emit_by_name(m_surface, "event", next.event, &handled);
        m_handing_back = false;
    }
}

}
