/*
 * Owns the GTK side of the host: one web context with the page scheme registered, a network
 * session with persistent storage and download handling, and the list of open windows. Requests
 * for the page scheme are checked on the main loop, looked up on a task thread, and finished back
 * on the main loop. Windows are found by label, dropped from the list when GTK destroys them, and
 * freed on a later idle pass. Start-up tracing is switched on by an environment variable and logs
 * the milliseconds elapsed since construction.
 */
#include "host/desktop/desktop_host.h"

#include "config/app_context.h"
#include "host/asset_serving.h"
#include "host/desktop/builtin_page.h"
#include "host/desktop/download_names.h"
#include "host/desktop/page_scripts.h"
#include "host/desktop/rendering.h"
#include "support/log/log.h"
#include "support/paths/app_paths.h"
#include "support/tasks/task_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace korvane::host::desktop {

namespace {

std::filesystem::path download_folder()
{
    // Falls back to ~/Downloads when GLib knows no download directory or reports an empty one.
    if (auto const* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder)
        return folder;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// Finishes one scheme request on the main loop with the lookup's answer.
void finish_page_request(WebKitURISchemeRequest* request, AssetResponse response)
{
    // The length is taken before the body is moved out of the response.
    auto const length = gssize(response.body.size());
    // The body moves to the heap so the GBytes can point at it without copying; the free func
    // deletes the vector when the last reference to the bytes goes.
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    auto* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    // The memory stream holds its own reference to the bytes, so this one is dropped.
    g_bytes_unref(bytes);

    auto scheme_response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    // No reason phrase is given, only the numeric status.
    webkit_uri_scheme_response_set_status(scheme_response.get(), guint(response.status), nullptr);
    if (!response.media_type.empty())
        webkit_uri_scheme_response_set_content_type(scheme_response.get(), response.media_type.c_str());
    if (!response.headers.empty()) {
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (auto const& [name, value] : response.headers)
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        // Takes the headers over.
        webkit_uri_scheme_response_set_http_headers(scheme_response.get(), headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, scheme_response.get());
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer)
{
    auto const* destination = webkit_download_get_destination(download);
    // A user's cancellation is not logged, but the cleanup of the empty file below still runs.
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        log::line("desktop", "download failed: " + error_text(error, "unknown error"));
    if (!destination)
        return;
    // Drop the name we reserved when nothing was written to it.
    std::error_code ignored;
    // Only a file that exists, is regular and has size 0 is removed; filesystem errors are ignored
    // at each step.
    if (std::filesystem::is_regular_file(destination, ignored) && std::filesystem::file_size(destination, ignored) == 0)
        std::filesystem::remove(destination, ignored);
}

gboolean on_decide_destination(WebKitDownload* download, char const* suggested, gpointer)
{
    auto folder = download_folder();
    std::error_code error;
    // A failure to create the folder is ignored here; the outcome of the reservation decides what
    // happens next.
    std::filesystem::create_directories(folder, error);
    // A null suggestion is passed on as an empty name.
    auto reserved = reserve_download_path(folder, safe_download_name(suggested ? suggested : ""));
    if (reserved.is_error()) {
        log::line("desktop", "download refused: " + reserved.error());
        webkit_download_cancel(download);
        // TRUE marks the signal as handled, even when the download was refused.
        return TRUE;
    }
    webkit_download_set_destination(download, reserved.value().c_str());
    // The file at this path is the empty one we just created for it.
    webkit_download_set_allow_overwrite(download, TRUE);
    return TRUE;
}

}

DesktopHost::DesktopHost(config::AppContext& context, GtkApplication* application)
    : m_context(context)
    , m_application(application)
    , m_started_at(g_get_monotonic_time())
{
    auto const* trace = std::getenv("KORVANE_STARTUP_TRACE");
    // Any non-empty value other than "0", such as "1" or "yes", turns tracing on.
    m_traces_startup = trace && *trace && std::string_view(trace) != "0";
    trace_startup(("rendering " + rendering_summary()).c_str());

    // Web-view storage (local storage among it) survives restarts.
    auto const data = paths::data_directory();
    auto const cache = paths::cache_directory();
    m_network_session = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
    // The session handler only attaches per-download handlers, and it receives this host as its
    // first argument.
    connect_swapped(m_network_session.get(), "download-started", on_download_started, this);

    m_web_context = GObjectPtr<WebKitWebContext>::adopt(new_app_web_context());
    // The host is the user data handed to serve_page_request for every request on the scheme.
    webkit_web_context_register_uri_scheme(m_web_context.get(), page_scheme, serve_page_request, this, nullptr);
    // Secure, so crypto.randomUUID and navigator.clipboard exist; CORS-enabled,
    // so module scripts and module workers load from it.
    auto* security = webkit_web_context_get_security_manager(m_web_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

DesktopHost::~DesktopHost()
{
    // Windows first: their web views use the context and the session.
    auto windows = std::move(m_windows);
    // m_windows is emptied before any window is destroyed, so a forget_window reached during the
    // teardown finds nothing to remove.
    windows.clear();
    if (m_network_session)
        g_signal_handlers_disconnect_by_data(m_network_session.get(), this);
}

Status<> DesktopHost::create_window(WindowOptions const& options)
{
    // Labels are unique, because find_window and deliver_event address windows by label.
    if (find_window(options.label))
        return Err { "a window with label " + options.label + " already exists" };
    // Construction of the window already starts loading its URL and may show it.
    m_windows.push_back(std::make_unique<DesktopWindow>(*this, options));
    return Empty {};
}

DesktopWindow* DesktopHost::find_window(std::string_view label) const
{
    for (auto const& window : m_windows) {
        if (window->label() == label)
            return window.get();
    }
    return nullptr;
}

std::vector<std::string> DesktopHost::labels() const
{
    std::vector<std::string> labels;
    for (auto const& window : m_windows)
        labels.push_back(window->label());
    return labels;
}

std::string DesktopHost::page_address(std::string_view url)
{
    g_autofree char* scheme = g_uri_parse_scheme(std::string(url).c_str());
    // An address that already carries a scheme is returned unchanged.
    if (scheme)
        return std::string(url);
    while (url.starts_with('/'))
        url.remove_prefix(1);
    return std::string(page_scheme) + "://" + page_host + "/" + std::string(url);
}

void DesktopHost::forget_window(DesktopWindow& window)
{
    auto found = std::find_if(m_windows.begin(), m_windows.end(), [&](auto const& entry) { return entry.get() == &window; });
    if (found == m_windows.end())
        return;
    // Freed once GTK is done destroying the window.
    auto* owned = found->release();
    // This is reached from the window's own destroy handler, so deleting the window right away
    // would free it while its callback is still running.
    m_windows.erase(found);
    g_idle_add_once([](gpointer data) { delete static_cast<DesktopWindow*>(data); }, owned);
}

void DesktopHost::deliver_event(services::HostEvent const& event)
{
    for (auto const& window : m_windows) {
        // An empty label sends the event to every window; each window then drops the event unless
        // it shows a local page.
        if (event.window_label.empty() || event.window_label == window->label())
            window->deliver_event(event);
    }
}

void DesktopHost::trace_startup(char const* what)
{
    if (!m_traces_startup)
        return;
    // The monotonic clock counts microseconds, so 12345 µs is logged as "12.3 ms".
    auto const elapsed_ms = double(g_get_monotonic_time() - m_started_at) / 1000.0;
    char line[256];
    // The line is cut at 255 characters if the text is longer.
    std::snprintf(line, sizeof line, "startup: %s after %.1f ms", what, elapsed_ms);
    log::line("desktop", line);
}

void DesktopHost::serve_page_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto* self = static_cast<DesktopHost*>(data);
    // std::exchange returns the old value, so only the first request traces.
    if (!std::exchange(self->m_page_requested, true))
        self->trace_startup("first page file requested");
    char const* uri = webkit_uri_scheme_request_get_uri(request);
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    // Anything other than the page host with no explicit port (GLib reports -1 for none) and no
    // userinfo is finished with a not-found error.
    if (!parsed || g_strcmp0(g_uri_get_host(parsed), page_host) != 0 || g_uri_get_port(parsed) != -1 || g_uri_get_userinfo(parsed)) {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    // Still percent-encoded; the lookup decodes it.
    std::string target = g_uri_get_path(parsed);
    if (auto const* query = g_uri_get_query(parsed))
        target += std::string("?") + query;

    // Decoding a large bundle takes a while; the main loop goes on meanwhile.
    auto* assets = self->m_context.assets.get();
    // This extra reference keeps the request alive across the task, and it is released on the main
    // loop after the response is finished.
    g_object_ref(request);
    tasks::spawn([assets, request, target = std::move(target)] {
        auto response = assets ? serve_asset(*assets, target) : AssetResponse { 404, {}, {}, {} };
        // Only when no front end is embedded at all (not even index.html).
        if (response.status == 404)
            response = builtin_page_response();
        // The request is finished on the main loop, the thread where WebKit handed it over.
        run_on_main_loop([request, response = std::move(response)]() mutable {
            finish_page_request(request, std::move(response));
            g_object_unref(request);
        });
    });
}

void DesktopHost::on_download_started(DesktopHost*, WebKitDownload* download, WebKitNetworkSession*)
{
    // Each download gets its own handlers, with no user data, so they do not depend on the host's
    // lifetime.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

}
