/*
 * Adapts WebKit's objects to the host's call model. It provides a weak handle on a window's web
 * view that the dispatcher can query and use to open or close devtools. It also provides a reply
 * channel that answers one script message. The channel forwards at most one reply and hops onto
 * the main loop before touching WebKit. The pending reply it holds rejects the call if it is
 * destroyed unanswered, and its deletion is also scheduled on the main loop.
 */
#include "host/desktop/bridge.h"

#include "host/desktop/gobject_ptr.h"

#include <atomic>

namespace korvane::host::desktop {

namespace {

class WebViewHandle final : public CallingWebView {
public:
    explicit WebViewHandle(WebKitWebView* web_view) { g_weak_ref_init(&m_web_view, web_view); }
    ~WebViewHandle() override { g_weak_ref_clear(&m_web_view); }

    bool is_window_web_view() const override
    {
        // Holds a strong reference for the duration of the call; it is null once the web view has
        // been finalized.
        auto web_view = view();
        if (!web_view)
            return false;
        // Only a web view whose root widget is a GtkWindow counts as a window's web view.
        auto* root = gtk_widget_get_root(GTK_WIDGET(web_view.get()));
        return root && GTK_IS_WINDOW(root);
    }

    std::optional<bool> are_devtools_open() const override
    {
        auto web_view = view();
        // An empty optional means the web view is gone, as distinct from false, which means the
        // inspector is closed.
        if (!web_view)
            return {};
        auto* inspector = webkit_web_view_get_inspector(web_view.get());
        // The inspector's own web view exists only while it is shown.
        return inspector && webkit_web_inspector_get_web_view(inspector) != nullptr;
    }

    void open_devtools() override
    {
        // With developer extras off WebKit ignores this, as it should.
        if (auto web_view = view())
            webkit_web_inspector_show(webkit_web_view_get_inspector(web_view.get()));
    }

    void close_devtools() override
    {
        if (auto web_view = view())
            webkit_web_inspector_close(webkit_web_view_get_inspector(web_view.get()));
    }

private:
    GObjectPtr<WebKitWebView> view() const
    {
        // g_weak_ref_get hands back a new strong reference or null, and adopt takes that reference
        // over without adding another.
        return GObjectPtr<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&m_web_view)));
    }

    // Declared mutable because g_weak_ref_get needs a non-const pointer inside const methods.
    mutable GWeakRef m_web_view;
};

// Touched only on the main thread: WebKit's objects are not thread-safe.
class PendingReply {
public:
    // The reply is referenced and the context retained, so both stay valid until answer runs,
    // possibly long after the message handler returned.
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command)
        : m_reply(webkit_script_message_reply_ref(reply))
        , m_context(GObjectPtr<JSCContext>::retain(context))
        , m_command(std::move(command))
    {
    }

    ~PendingReply()
    {
        if (m_reply)
            answer(Reply::reject("Command " + m_command + " ended without an answer"));
    }

    void answer(Reply const& reply)
    {
        if (!m_reply)
            return;
        if (reply.is_resolve()) {
            // A resolved value goes back to the page as a JS string holding the JSON text, not as
            // a parsed object.
            auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(m_context.get(), reply.json_text.c_str()));
            webkit_script_message_reply_return_value(m_reply, value.get());
        } else {
            webkit_script_message_reply_return_error_message(m_reply, reply.json_text.c_str());
        }
        webkit_script_message_reply_unref(m_reply);
        // Clearing the pointer turns later answer calls and the destructor's fallback rejection
        // into no-ops.
        m_reply = nullptr;
    }

private:
    WebKitScriptMessageReply* m_reply;
    GObjectPtr<JSCContext> m_context;
    std::string m_command;
};

}

std::shared_ptr<CallingWebView> make_calling_web_view(WebKitWebView* web_view)
{
    return std::make_shared<WebViewHandle>(web_view);
}

ReplyChannel make_reply_channel(WebKitScriptMessageReply* reply, JSCContext* context, std::string command)
{
    // Whichever thread drops the last reference, the reply is finished and
    // freed on the main loop.
    std::shared_ptr<PendingReply> pending(new PendingReply(reply, context, std::move(command)), [](PendingReply* raw) {
        run_on_main_loop([raw] { delete raw; });
    });
    // This flag is shared by every copy of the channel, so only the first call through any copy is
    // forwarded.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [pending = std::move(pending), answered](Reply reply) {
        if (answered->exchange(true))
            return;
        // The task holds its own copy of pending, which keeps the PendingReply alive until the
        // answer has been delivered on the main loop.
        run_on_main_loop([pending, reply = std::move(reply)] { pending->answer(reply); });
    };
}

}
