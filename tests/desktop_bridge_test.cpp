// The desktop host against real GTK windows and WebKit web views, on the
// Xvfb display that desktop_under_xvfb.py provides.

#include "calls/service_registry.h"
#include "config/app_context.h"
#include "config/permission_table.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/download_names.h"
#include "host/desktop/gtk_window_system.h"
#include "host/desktop/page_scripts.h"
#include "services/opener/opener_service.h"

#include <brotli/encode.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace korvane::host::desktop {
namespace {

namespace fs = std::filesystem;

// Three links serve the tests below. "external" opens in a new window. "plain" points at another
// of our own pages. "download" has only a file name; its href is set by script at the time of the
// download.
constexpr std::string_view index_page = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>test page</title></head>
<body>
<a id="external" href="https://example.com/docs" target="_blank">docs</a>
<a id="plain" href="korvane://localhost/other.html">other</a>
<a id="download" download="report.txt">download</a>
</body></html>)HTML";

std::vector<std::uint8_t> brotli(std::string_view text)
{
    // Same scheme as elsewhere: a worst-case buffer, trimmed to the size the encoder writes back.
    std::vector<std::uint8_t> encoded(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    size_t size = encoded.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, encoded.data()));
    encoded.resize(size);
    return encoded;
}

// Runs the main loop until `done` holds or `seconds` pass.
template<typename Predicate>
bool spin_until(Predicate done, double seconds = 30)
{
    // The deadline is checked before each pass. A predicate that already holds returns true even
    // with zero seconds, and an always-false predicate turns this into a timed pump of the main
    // loop.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // FALSE makes the iteration non-blocking, so the short sleep keeps the loop from spinning
        // the CPU between events.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The callback sets `finished`, and fills either `json` or `error`.
struct ScriptResult {
    bool finished = false;
    std::string json;
    std::string error;
};

// Runs an async function body in the page (`world` nullptr: the page's own
// world) and answers the JSON of what it returns.
ScriptResult run_script(WebKitWebView* web_view, std::string const& body, char const* world = nullptr)
{
    // The callback gets a heap copy of the shared pointer and deletes it when done. If spin_until
    // gives up and this function returns first, the result still lives until the callback runs.
    auto result = std::make_shared<ScriptResult>();
    // No arguments, source URI or cancellable are passed. `world` chooses the script world the
    // body runs in.
    webkit_web_view_call_async_javascript_function(web_view, body.c_str(), gssize(body.size()), nullptr, world, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            auto* slot = static_cast<std::shared_ptr<ScriptResult>*>(data);
            GError* error = nullptr;
            if (auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error)) {
                g_autofree char* json = jsc_value_to_json(value, 0);
                (*slot)->json = json ? json : "undefined";
                g_object_unref(value);
            } else {
                (*slot)->error = error ? error->message : "failed";
                g_clear_error(&error);
            }
            (*slot)->finished = true;
            delete slot;
        },
        new std::shared_ptr<ScriptResult>(result));
    EXPECT_TRUE(spin_until([&] { return result->finished; })) << "script did not finish: " << body;
    return *result;
}

// Lists the visible message dialogs among all top-level windows. The message-dialog type check is
// deprecated API, so its warnings are silenced around it.
std::vector<GtkWindow*> message_dialogs()
{
    std::vector<GtkWindow*> dialogs;
    auto* toplevels = gtk_window_get_toplevels();
    for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)))
            dialogs.push_back(window);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(window);
    }
    return dialogs;
}

class DesktopHostTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. gtk_init_check fails without a display. Acquiring the default
    // main context lets this thread iterate it in spin_until. The application is registered but
    // never run, and NON_UNIQUE keeps it from looking for another instance.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(gtk_init_check()) << "no display";
        g_main_context_acquire(g_main_context_default());
        s_application = gtk_application_new("com.korvane.desktop-test", G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(G_APPLICATION(s_application), nullptr, nullptr));

        // Static, so the compressed pages live as long as the suite and the table built from them.
        static auto const stored_index = brotli(index_page);
        static auto const stored_other = brotli("<!doctype html><title>other</title><p>other page</p>");
        config::AssetTableDescription assets;
        assets.entries.push_back({ "/index.html", stored_index });
        assets.entries.push_back({ "/other.html", stored_other });

        s_context = new config::AppContext();
        s_context->config.identifier = "com.korvane.app";
        s_context->permissions = config::build_permission_table();
        s_context->assets = std::make_unique<config::AssetTable>(std::move(assets));
        // Points the active permission table at the context's table. It is reset to nullptr in
        // teardown before anything else that would outlive it.
        config::set_active_permissions(&s_context->permissions);
        // In Record mode the opener records each target instead of launching anything;
        // recorded_openings reads those records back.
        services::opener::register_opener_service(services::opener::Launch::Record);

        s_host = new DesktopHost(*s_context, s_application);
        s_windows = std::make_shared<GtkWindowSystem>();
        // The window system is attached after the host exists and is detached in teardown before
        // the host is deleted.
        s_windows->attach(s_host);
    }

    static void TearDownTestSuite()
    {
        // Teardown runs in reverse order. After the host goes, the loop is pumped for 0.2 s so
        // pending callbacks run before permissions and the application are released.
        s_windows->attach(nullptr);
        delete s_host;
        spin_until([] { return false; }, 0.2);
        config::set_active_permissions(nullptr);
        g_object_unref(s_application);
    }

    // A window on our index page, loaded and ready.
    static DesktopWindow& open_window(std::string const& label, bool devtools = false)
    {
        WindowOptions options;
        options.label = label;
        // page_address turns a relative page into the address of our own page. Windows stay open
        // across tests in the shared host, so each test uses its own label: a label already in use
        // is refused.
        options.url = DesktopHost::page_address("index.html");
        options.devtools = devtools;
        EXPECT_TRUE(s_host->create_window(options).is_ok());
        auto* window = s_host->find_window(label);
        EXPECT_NE(window, nullptr);
        wait_for_page(*window);
        return *window;
    }

    static void wait_for_page(DesktopWindow& window)
    {
        // Both conditions must hold: the load has ended and the document reports "complete".
        EXPECT_TRUE(spin_until([&] {
            return !webkit_web_view_is_loading(window.web_view())
                && run_script(window.web_view(), "return document.readyState").json == "\"complete\"";
        }));
    }

    // Shared by every test in the suite.
    static GtkApplication* s_application;
    static config::AppContext* s_context;
    static DesktopHost* s_host;
    static std::shared_ptr<GtkWindowSystem> s_windows;
};

GtkApplication* DesktopHostTest::s_application = nullptr;
config::AppContext* DesktopHostTest::s_context = nullptr;
DesktopHost* DesktopHostTest::s_host = nullptr;
std::shared_ptr<GtkWindowSystem> DesktopHostTest::s_windows;

TEST_F(DesktopHostTest, a_call_from_our_page_is_routed_as_our_own_page_and_answered)
{
    auto& window = open_window("main");
    // The page sees the desktop flag and its window's label through the bridge object.
    EXPECT_EQ(run_script(window.web_view(), "return window.__KORVANE_DESKTOP__ === true && window.__KORVANE_BRIDGE__.windowLabel").json, "\"main\"");

    // Not found rather than not allowed: the router saw a local page.
    auto missing = run_script(window.web_view(),
        "try { await window.__KORVANE_BRIDGE__.invoke('no_such_command', {}); return 'resolved'; } catch (e) { return e; }");
    EXPECT_EQ(missing.json, "\"Command no_such_command not found\"");

    // An answer from another thread reaches the page as the parsed value.
    services::register_command("plugin:app|version", [](Invocation invocation) {
        // The reply is sent from a detached thread, so the host must carry it back to the page's
        // thread. The invocation is moved into the thread, which keeps it alive until it replies.
        std::thread([invocation = std::move(invocation)] {
            invocation.reply(Reply::resolve(R"({"echo":)" + json::to_compact_text(invocation.arguments) + "}"));
        }).detach();
    });
    auto echoed = run_script(window.web_view(), "return await window.__KORVANE_BRIDGE__.invoke('plugin:app|version', { text: 'ä\\u2028' })");
    // The expected text splices U+2028 in raw between raw literals. Both it and "ä" must come back
    // unescaped through the JSON round trip.
    EXPECT_EQ(echoed.json, R"({"echo":{"text":"ä)" "\u2028" R"("}})");

    // A service command this window may not call is refused by the table.
    auto refused = run_script(window.web_view(),
        "try { await window.__KORVANE_BRIDGE__.invoke('plugin:window|set_size', {}); return 'resolved'; } catch (e) { return e; }");
    // The same router, with the same origin, refuses this command for the label "main".
    EXPECT_EQ(refused.json, "\"Command plugin:window|set_size not allowed by ACL\"");
}

TEST_F(DesktopHostTest, malformed_bridge_messages_are_rejected_and_the_window_keeps_answering)
{
    auto& window = open_window("malformed");
    // Straight to the message handler, past the page's own bridge object.
    struct Case {
        char const* message;
        char const* rejection;
    };
    // Messages that are not JSON objects, or whose cmd is missing or not a string, all get the
    // generic rejection. A well-formed message goes on to routing and argument checks. A 32 MiB
    // argument is still parsed. Nesting 100000 levels deep inside args is reported against `args`
    // at the 512-level limit; outside args it makes the whole message invalid.
    Case const cases[] = {
        { "'not json'", "invalid bridge message" },
        { "42", "invalid bridge message" },
        { "JSON.stringify({ args: {} })", "invalid bridge message" },
        { "JSON.stringify({ cmd: 7 })", "invalid bridge message" },
        { "JSON.stringify({ cmd: 'no_such_command' })", "Command no_such_command not found" },
        { "JSON.stringify({ cmd: 'execute_request', args: 'text' })",
            "invalid args `payload` for command `execute_request`: command execute_request missing required key payload" },
        { "JSON.stringify({ cmd: 'no_such_command', args: { blob: 'x'.repeat(32 * 1024 * 1024) } })", "Command no_such_command not found" },
        // A message is text: a page can send any depth without building it.
        { "'{\"cmd\":\"execute_request\",\"args\":{\"payload\":' + '{\"a\":'.repeat(100000) + '1' + '}'.repeat(100000) + '}}'",
            "invalid args `args` for command `execute_request`: nesting deeper than 512 levels" },
        { "'{\"cmd\":\"execute_request\",\"bytes\":' + '['.repeat(100000) + ']'.repeat(100000) + '}'", "invalid bridge message" },
    };
    for (auto const& row : cases) {
        // Posts straight to the message handler in bridge_world and turns any rejection into its
        // message text.
        auto script = std::string("try { await window.webkit.messageHandlers.korvane.postMessage(") + row.message
            + "); return 'resolved'; } catch (e) { return String(e.message ?? e); }";
        auto answer = run_script(window.web_view(), script, bridge_world);
        // e.message holds the rejection as JSON text, and the script returns that as a JSON
        // string. So the expected value is the rejection dumped twice: "invalid bridge message"
        // becomes "\"invalid bridge message\"", and that is encoded again.
        EXPECT_EQ(answer.json, json::Json(json::Json(row.rejection).dump()).dump()) << row.message;
    }
    // After every malformed message, the ordinary bridge still answers from this window.
    auto still = run_script(window.web_view(),
        "try { await window.__KORVANE_BRIDGE__.invoke('no_such_command', {}); return 'resolved'; } catch (e) { return e; }");
    EXPECT_EQ(still.json, "\"Command no_such_command not found\"");
}

TEST_F(DesktopHostTest, a_framed_document_cannot_reach_the_bridge)
{
    auto& window = open_window("framed");
    // The frame is sandboxed with scripts only, so its document has an opaque origin. The listener
    // is added before the frame is appended, so its one message cannot be missed.
    auto seen = run_script(window.web_view(), R"JS(
        const frame = document.createElement('iframe');
        frame.sandbox = 'allow-scripts';
        frame.srcdoc = `<script>
          const handlers = window.webkit && window.webkit.messageHandlers;
          parent.postMessage(JSON.stringify({
            handler: typeof (handlers && handlers.korvane),
            bridge: typeof window.__KORVANE_BRIDGE__,
          }), '*');
        <\/script>`;
        const answer = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data), { once: true }));
        document.body.appendChild(frame);
        return await answer;
    )JS");
    EXPECT_EQ(seen.json, R"("{\"handler\":\"undefined\",\"bridge\":\"undefined\"}")");
}

TEST_F(DesktopHostTest, a_page_from_another_origin_gets_no_bridge_and_its_calls_are_refused)
{
    auto& window = open_window("elsewhere");
    // Loads markup under a base URI of another origin in the same web view.
    webkit_web_view_load_html(window.web_view(), "<!doctype html><p>remote</p>", "http://127.0.0.1:9/");
    // Waits until the web view reports the new address and has finished loading, so the checks
    // below see the foreign page.
    ASSERT_TRUE(spin_until([&] { return window.current_uri() == "http://127.0.0.1:9/" && !webkit_web_view_is_loading(window.web_view()); }));
    EXPECT_EQ(run_script(window.web_view(), "return typeof window.__KORVANE_BRIDGE__").json, "\"undefined\"");

    // Even reaching the handler itself from its world, the host decides by
    // what the web view shows: not our origin, so nothing is permitted.
    auto refused = run_script(window.web_view(), R"JS(
        try {
          await window.webkit.messageHandlers.korvane.postMessage(JSON.stringify({ id: 1, cmd: 'get_system_stats', args: {} }));
          return 'resolved';
        } catch (e) { return JSON.parse(e.message); }
    )JS", bridge_world);
    EXPECT_EQ(refused.json, "\"Command get_system_stats not allowed by ACL\"");
}

TEST_F(DesktopHostTest, host_events_reach_only_the_windows_their_label_names)
{
    auto& first = open_window("workspace-a");
    auto& second = open_window("workspace-b");
    for (auto* window : { &first, &second })
        run_script(window->web_view(), "window.seen = []; window.__KORVANE_BRIDGE__.listen('file-changed', (m) => window.seen.push(m)); return true");

    // Three events: one for workspace-b, one with an empty label for every window, and one no page
    // listens for.
    s_host->deliver_event({ "workspace-b", "file-changed", json::Json { { "path", "/tmp/a" } } });
    s_host->deliver_event({ "", "file-changed", json::Json("all") });
    s_host->deliver_event({ "workspace-b", "other-event", nullptr });

    // Waiting until the second window has two entries also means the broadcast, sent later, has
    // arrived.
    ASSERT_TRUE(spin_until([&] { return run_script(second.web_view(), "return window.seen.length").json == "2"; }));
    auto seen = [](DesktopWindow& window) { return json::Json::parse(run_script(window.web_view(), "return window.seen").json); };
    // The first window gets only the broadcast. The second gets both, in delivery order, each as
    // event, window and payload.
    EXPECT_EQ(seen(first), json::Json::parse(R"([{"event":"file-changed","window":"","payload":"all"}])"));
    EXPECT_EQ(seen(second),
        json::Json::parse(R"([{"event":"file-changed","window":"workspace-b","payload":{"path":"/tmp/a"}},{"event":"file-changed","window":"","payload":"all"}])"));
}

TEST_F(DesktopHostTest, confirm_returns_the_users_answer_to_the_waiting_script_and_alert_returns_at_once)
{
    auto& window = open_window("dialogs");
    struct Case {
        int response;
        char const* expected;
    };
    // OK answers true; Cancel and closing the dialog answer false.
    for (auto const& [response, expected] : { Case { GTK_RESPONSE_OK, "true" }, Case { GTK_RESPONSE_CANCEL, "false" }, Case { GTK_RESPONSE_DELETE_EVENT, "false" } }) {
        // The script is started directly, not through run_script, because run_script would wait
        // for a result that only comes after the dialog is answered.
        auto result = std::make_shared<ScriptResult>();
        std::string const body = "const answer = window.confirm('Delete the request?'); return answer";
        webkit_web_view_call_async_javascript_function(window.web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* async, gpointer data) {
                auto* slot = static_cast<std::shared_ptr<ScriptResult>*>(data);
                // A failed evaluation leaves `json` empty, which then fails the comparison.
                if (auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr)) {
                    g_autofree char* json = jsc_value_to_json(value, 0);
                    (*slot)->json = json;
                    g_object_unref(value);
                }
                (*slot)->finished = true;
                delete slot;
            },
            new std::shared_ptr<ScriptResult>(result));
        ASSERT_TRUE(spin_until([] { return message_dialogs().size() == 1; }));
        // The script waits for the answer.
        EXPECT_FALSE(result->finished);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_dialog_response(GTK_DIALOG(message_dialogs().front()), response);
        G_GNUC_END_IGNORE_DEPRECATIONS
        ASSERT_TRUE(spin_until([&] { return result->finished; }));
        EXPECT_EQ(result->json, expected);
        // Waiting for the dialog to close before the next round means the next count of one refers
        // to a fresh dialog.
        ASSERT_TRUE(spin_until([] { return message_dialogs().empty(); }));
    }

    // alert does not wait: the script returns while its dialog is still showing. The dialog is
    // then dismissed.
    auto alerted = run_script(window.web_view(), "window.alert('Saved'); return 'went on'");
    EXPECT_EQ(alerted.json, "\"went on\"");
    auto dialogs = message_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_dialog_response(GTK_DIALOG(dialogs.front()), GTK_RESPONSE_OK);
    G_GNUC_END_IGNORE_DEPRECATIONS
    EXPECT_TRUE(spin_until([] { return message_dialogs().empty(); }));
}

TEST_F(DesktopHostTest, web_links_for_a_new_window_go_to_the_opener_and_the_page_stays)
{
    // A label the permission table grants the opener to.
    auto& window = open_window("workspace-links");
    auto const page = window.current_uri();
    auto const before = services::opener::recorded_openings().size();
    // The counts taken before the clicks let the checks below count only what these clicks caused.
    auto const windows_before = s_host->labels().size();

    // Held Alt leaves the link to the page (and the new window is refused).
    run_script(window.web_view(), R"JS(
        document.getElementById('external').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, altKey: true }));
        return true)JS");
    // A page handler that cancels the click wins.
    run_script(window.web_view(), R"JS(
        const link = document.getElementById('external');
        const cancel = (e) => e.preventDefault();
        link.addEventListener('click', cancel);
        link.click();
        link.removeEventListener('click', cancel);
        return true)JS");
    // Of the three clicks, only this plain one should reach the opener.
    run_script(window.web_view(), "document.getElementById('external').click(); return true");

    // Once the first opening is recorded, the loop is pumped 0.3 s more. A late opening from an
    // earlier click would then show up in the count.
    ASSERT_TRUE(spin_until([&] { return services::opener::recorded_openings().size() > before; }));
    spin_until([] { return false; }, 0.3);
    auto const openings = services::opener::recorded_openings();
    ASSERT_EQ(openings.size(), before + 1);
    EXPECT_EQ(openings.back(), "https://example.com/docs");
    EXPECT_EQ(window.current_uri(), page);
    EXPECT_EQ(s_host->labels().size(), windows_before);
}

TEST_F(DesktopHostTest, downloads_land_in_the_download_folder_without_overwriting_a_file)
{
    auto& window = open_window("downloads");
    // Uses the user's download folder, or ~/Downloads when none is configured. A file named
    // "report.txt" is placed there first.
    auto const folder = fs::path(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) ? g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) : fs::path(g_get_home_dir()) / "Downloads");
    fs::create_directories(folder);
    std::ofstream(folder / "report.txt") << "kept";

    // Two downloads named "report.txt" from a Blob link. They must land as "report (1).txt" and
    // "report (2).txt" while the original keeps "kept".
    for (int round = 0; round < 2; ++round) {
        run_script(window.web_view(), R"JS(
            const link = document.getElementById('download');
            link.href = URL.createObjectURL(new Blob(['fresh'], { type: 'text/plain' }));
            link.click();
            return true)JS");
    }
    auto content = [](fs::path const& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    ASSERT_TRUE(spin_until([&] { return content(folder / "report (1).txt") == "fresh" && content(folder / "report (2).txt") == "fresh"; }));
    EXPECT_EQ(content(folder / "report.txt"), "kept");
}

TEST_F(DesktopHostTest, toggle_devtools_answers_true_in_a_window_without_developer_tools_and_opens_nothing)
{
    auto& window = open_window("no-devtools");
    // Answers true on both calls in a window opened without developer tools, and the inspector
    // never gets a web view.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(run_script(window.web_view(), "return await window.__KORVANE_BRIDGE__.invoke('toggle_devtools')").json, "true");
    EXPECT_EQ(webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(window.web_view())), nullptr);
}

TEST_F(DesktopHostTest, a_second_window_with_a_label_in_use_is_refused_and_the_first_stays)
{
    open_window("workspace-7");
    services::window::WebviewWindowSpec spec;
    spec.label = "workspace-7";
    spec.url = "index.html?workspaceId=7";
    // Goes through the window system's own entry point, which refuses a label in use with this
    // exact message.
    auto second = s_windows->create_webview_window(spec);
    ASSERT_TRUE(second.is_error());
    EXPECT_EQ(second.error(), "a window with label workspace-7 already exists");

    spec.label = "workspace-8";
    spec.title = "Korvane — Eight";
    spec.decorations = false;
    ASSERT_TRUE(s_windows->create_webview_window(spec).is_ok());
    auto* created = s_host->find_window("workspace-8");
    ASSERT_NE(created, nullptr);
    wait_for_page(*created);
    // The relative URL resolves to our own page, query included.
    EXPECT_EQ(created->current_uri(), "korvane://localhost/index.html?workspaceId=7");
    // The window system's state reflects the title and the absence of decorations. An unknown
    // label is an error.
    auto state = s_windows->state("workspace-8");
    ASSERT_TRUE(state.is_ok());
    EXPECT_EQ(state.value().title, "Korvane — Eight");
    EXPECT_FALSE(state.value().decorated);
    EXPECT_TRUE(s_windows->state("nowhere").is_error());
}

TEST_F(DesktopHostTest, a_window_the_page_opens_shows_only_our_pages_and_a_page_it_is_led_to_elsewhere_reaches_no_command)
{
    services::window::WebviewWindowSpec spec;
    spec.label = "workspace-remote";
    // Every address outside our own pages is refused with the same message and no window is
    // created. This covers other schemes, another host, a host that only starts with localhost,
    // userinfo, and an explicit port.
    for (std::string url : { "https://evil.example/", "http://127.0.0.1:9/", "file:///etc/passwd", "data:text/html,<p>x</p>",
             "javascript:alert(1)", "korvane://localhost.evil.example/", "korvane://user@localhost/", "korvane://localhost:1/" }) {
        spec.url = url;
        auto refused = s_windows->create_webview_window(spec);
        ASSERT_TRUE(refused.is_error()) << url;
        EXPECT_EQ(refused.error(), "a window shows only this program's own pages, not " + url);
        EXPECT_EQ(s_host->find_window(spec.label), nullptr) << url;
    }

    auto& victim = open_window("workspace-victim");
    spec.label = "workspace-opened";
    spec.url = "korvane://localhost/index.html?workspaceId=opened";
    ASSERT_TRUE(s_windows->create_webview_window(spec).is_ok());
    auto* opened = s_host->find_window("workspace-opened");
    ASSERT_NE(opened, nullptr);
    wait_for_page(*opened);
    // Led elsewhere, the window's page is no longer ours: it has no bridge,
    // and what it posts to the handler is refused before any service.
    webkit_web_view_load_html(opened->web_view(), "<!doctype html><p>remote</p>", "https://evil.example/");
    ASSERT_TRUE(spin_until([&] { return opened->current_uri() == "https://evil.example/" && !webkit_web_view_is_loading(opened->web_view()); }));
    EXPECT_EQ(run_script(opened->web_view(), "return typeof window.__KORVANE_BRIDGE__").json, "\"undefined\"");
    // Posts a call through bridge_world and returns the parsed rejection message as JSON text.
    auto const attempt = [&](std::string const& call) {
        return run_script(opened->web_view(), "try { await window.webkit.messageHandlers.korvane.postMessage(JSON.stringify(" + call
                + ")); return 'resolved'; } catch (e) { return JSON.parse(e.message); }",
            bridge_world)
            .json;
    };
    EXPECT_EQ(attempt("{ id: 1, cmd: 'plugin:window|close', args: { label: 'workspace-victim' } }"), "\"Command plugin:window|close not allowed by ACL\"");
    EXPECT_EQ(attempt("{ id: 2, cmd: 'plugin:webview|create_webview_window', args: { options: { label: 'workspace-x', url: 'index.html' } } }"),
        "\"Command plugin:webview|create_webview_window not allowed by ACL\"");
    EXPECT_EQ(attempt("{ id: 3, cmd: 'execute_request', args: {} }"), "\"Command execute_request not allowed by ACL\"");
    // None of the refused calls changed anything: the other window is still open and no new one
    // exists.
    EXPECT_EQ(s_host->find_window("workspace-victim"), &victim);
    EXPECT_EQ(s_host->find_window("workspace-x"), nullptr);
}

TEST(DesktopDownloadNames, suggested_names_lose_their_folders_and_control_characters)
{
    struct Case {
        char const* suggested;
        char const* expected;
    };
    // Only the last component after "/" or "\\" is kept, so a leading dot survives. Control
    // characters become "_". A name left empty or equal to ".." becomes "download".
    for (auto const& [suggested, expected] : {
             Case { "report.json", "report.json" },
             Case { "../../.bashrc", ".bashrc" },
             Case { "C:\\Users\\me\\evil.exe", "evil.exe" },
             Case { "a\nb\tc.txt", "a_b_c.txt" },
             Case { "..", "download" },
             Case { "", "download" },
             Case { "dir/", "download" },
         })
        EXPECT_EQ(safe_download_name(suggested), expected) << suggested;
}

TEST(DesktopDownloadNames, reserved_paths_never_reuse_an_existing_name)
{
    auto const folder = fs::path(g_get_home_dir()) / "reserve";
    fs::create_directories(folder);
    std::ofstream(folder / "data.tar.gz") << "old";
    std::ofstream(folder / "README") << "old";

    // " (n)" goes before the last extension only: "data.tar.gz" becomes "data.tar (1).gz". A name
    // without an extension gets it at the end. The second call gives (2), so the first call's path
    // must now exist in the folder. A folder that does not exist is an error.
    EXPECT_EQ(reserve_download_path(folder, "data.tar.gz").value(), folder / "data.tar (1).gz");
    EXPECT_EQ(reserve_download_path(folder, "data.tar.gz").value(), folder / "data.tar (2).gz");
    EXPECT_EQ(reserve_download_path(folder, "README").value(), folder / "README (1)");
    EXPECT_EQ(reserve_download_path(folder, "fresh.txt").value(), folder / "fresh.txt");
    EXPECT_TRUE(reserve_download_path(folder / "missing", "x.txt").is_error());
}

TEST(DesktopPageOrigin, only_our_scheme_and_host_count_as_our_own_page)
{
    struct Case {
        char const* uri;
        bool local;
    };
    // Only our own scheme with the host exactly localhost counts. A port, userinfo or a longer
    // host does not. The path and query may be anything.
    for (auto const& [uri, local] : {
             Case { "korvane://localhost/", true },
             Case { "korvane://localhost", true },
             Case { "korvane://localhost/index.html?workspaceId=3", true },
             Case { "korvane://localhost.evil.example/", false },
             Case { "korvane://localhost:8080/", false },
             Case { "korvane://user@localhost/", false },
             Case { "http://localhost/", false },
             Case { "about:blank", false },
             Case { "", false },
         })
        EXPECT_EQ(is_local_page_uri(uri), local) << uri;
}

}
}
