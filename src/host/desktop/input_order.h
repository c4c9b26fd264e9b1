#pragma once

#include "host/desktop/webkit.h"

#include <deque>
#include <utility>

namespace korvane::host::desktop {

// Keeps a window's input in the order it was given. WebKit sends key events
// to the web process one at a time, each after the last was handled, and
// pointer buttons through a queue of their own: while the page is behind on
// keys, a click would be handled before keys typed ahead of it and move the
// focus under them, and keys typed after a click could reach the page before
// the click. So a button that follows keys the page has not yet been seen to
// take, or a key that follows buttons it has not yet been seen to take, is
// held with everything after it until the page has taken them; then all of it
// goes on in its order.
//
// The page counts the key events and pointer buttons it receives in the
// bridge world (input_count_script); the host counts those it lets through to
// the web view and, while it holds input, asks the page for its counts again
// and again. Where the two differ for good (a key an input method kept), the
// page's counts stand once they have not moved for a while although both
// processes answered promptly: a page or host too busy to move its input
// along (a long task, a loaded machine) is never taken for one with nothing
// left to come.
class InputOrder {
public:
    InputOrder(GtkWindow* window, WebKitWebView* web_view);
    ~InputOrder();

    InputOrder(InputOrder const&) = delete;
    InputOrder& operator=(InputOrder const&) = delete;

    // The window's surface, through which held events are handed back to GTK.
    void set_surface(GdkSurface* surface) { m_surface = surface; }

    // Called for every event the window gets, before any widget sees it.
    // True when the event is held, to go on later.
    bool take(GdkEvent* event);

    // A new page counts from zero; what was held goes on to it.
    void page_replaced();

private:
    struct HeldEvent {
        explicit HeldEvent(GdkEvent* held) : event(gdk_event_ref(held)) { }
        HeldEvent(HeldEvent&& other) noexcept : event(std::exchange(other.event, nullptr)) { }
        HeldEvent& operator=(HeldEvent&&) = delete;
        ~HeldEvent() { if (event) gdk_event_unref(event); }
        GdkEvent* event;
    };

    // Events let through to the web view, and how many of them the page has
    // been seen to take.
    struct Tally {
        unsigned sent = 0;
        unsigned taken = 0;
        bool outstanding() const { return taken != sent; }
    };

    bool reaches_page(GdkEvent* event) const;
    bool must_wait(GdkEvent* event) const;
    void count(GdkEvent* event);
    bool counted_already(GdkEvent* event) const;
    void start_waiting();
    void ask_page();
    void page_answered(unsigned keys, unsigned buttons);
    void page_took(unsigned keys, unsigned buttons);
    void stop_asking();
    void go_on();
    static void on_answer(GObject* source, GAsyncResult* result, gpointer data);
    static gboolean on_poll(gpointer data);

    GtkWindow* m_window;
    WebKitWebView* m_web_view;
    GdkSurface* m_surface = nullptr;
    Tally m_keys;
    Tally m_buttons;
    std::deque<HeldEvent> m_held;
    // The key events counted last. WebKit hands a key the page left
    // unhandled back to GTK as the same event, to reach the window's own
    // shortcuts; it must not count twice.
    std::deque<HeldEvent> m_counted;
    bool m_handing_back = false;
    // The question out to the page, or the timer of the next one.
    GCancellable* m_asking = nullptr;
    guint m_poll_source = 0;
    gint64 m_asked_at = 0;
    gint64 m_poll_due = 0;
    // Since when the page's counts have stood still with prompt answers.
    gint64 m_still_since = 0;
    unsigned m_last_keys = 0;
    unsigned m_last_buttons = 0;
};

}
