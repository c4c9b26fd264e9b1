#pragma once

#include "calls/host_events.h"
#include "host/desktop/desktop_window.h"
#include "host/desktop/gobject_ptr.h"
#include "host/desktop/webkit.h"
#include "support/result.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {
struct AppContext;
}

namespace korvane::host::desktop {

// The GTK side of the host: the shared web context (our scheme, storage,
// downloads) and the open windows. Lives on the main thread for the whole run.
class DesktopHost {
public:
    DesktopHost(config::AppContext& context, GtkApplication* application);
    ~DesktopHost();

    DesktopHost(DesktopHost const&) = delete;
    DesktopHost& operator=(DesktopHost const&) = delete;

    config::AppContext& context() { return m_context; }
    GtkApplication* application() const { return m_application; }
    WebKitWebContext* web_context() const { return m_web_context.get(); }
    WebKitNetworkSession* network_session() const { return m_network_session.get(); }
    bool traces_startup() const { return m_traces_startup; }

    // Fails with "a window with label L already exists" for a label in use.
    Status<> create_window(WindowOptions const& options);
    DesktopWindow* find_window(std::string_view label) const;
    // In creation order.
    std::vector<std::string> labels() const;

    // The address of an asset path ("index.html?workspaceId=1") under our
    // origin; absolute addresses are kept.
    static std::string page_address(std::string_view url);

    // Called by a window once GTK destroys it.
    void forget_window(DesktopWindow& window);

    // On the main thread: hands the event to the windows it is meant for
    // (an empty label means every window).
    void deliver_event(services::HostEvent const& event);

    void trace_startup(char const* what);

private:
    static void serve_page_request(WebKitURISchemeRequest* request, gpointer host);
    static void on_download_started(DesktopHost* self, WebKitDownload* download, WebKitNetworkSession*);

    config::AppContext& m_context;
    GtkApplication* m_application;
    GObjectPtr<WebKitWebContext> m_web_context;
    GObjectPtr<WebKitNetworkSession> m_network_session;
    std::vector<std::unique_ptr<DesktopWindow>> m_windows;
    bool m_traces_startup = false;
    bool m_page_requested = false;
    gint64 m_started_at = 0;
};

}
