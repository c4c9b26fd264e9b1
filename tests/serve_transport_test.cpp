/*
 * Starts a serve process for each test and talks to it over loopback HTTP through fixture helpers.
 * The process announces its URL and token on its first line and serves embedded assets without a
 * token. It answers JSON commands posted to /ipc/invoke with an object holding ok and either value
 * or error, and sends events on /ipc/events as server-sent events. The tests cover the guards in
 * front of the commands, the window, path, SQL, fs and dialog commands, outbound requests, and
 * stopping on SIGTERM. The helpers call and ok build a command envelope and the matching success
 * answer.
 */
#include "config/asset_table.h"
#include "fixtures/connection_counting_server.h"
#include "fixtures/serve_process.h"
#include "host/asset_serving.h"
#include "support/json/json.h"
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

using json::Json;
using namespace korvane::testing;

TEST(ServeTransport, announces_its_loopback_url_and_a_long_random_token_on_one_line)
{
    ServeProcess server;
    // The announcement is a JSON object whose url is on the loopback address.
    EXPECT_TRUE(server.first_line().starts_with("{\"url\":\"http://127.0.0.1:")) << server.first_line();
    EXPECT_GE(server.token().size(), 32u);
    EXPECT_EQ(server.token().find_first_not_of("0123456789abcdef"), std::string::npos);
    ServeProcess other;
    // A second process gets a different token, so the token is not fixed across starts.
    EXPECT_NE(server.token(), other.token());
}

TEST(ServeTransport, serves_every_embedded_asset_by_the_lookup_rule_without_a_token)
{
    ServeProcess server;
    // The expected answers come from the same table and host::serve_asset, so each key is checked
    // against the lookup rule rather than against fixed bytes.
    config::AssetTable table(config::embedded_asset_description());
    auto page = table.get("/index.html");
    ASSERT_TRUE(page);
    std::string page_text(page->begin(), page->end());
    for (auto const& entry : table.entries()) {
        auto answer = request(server, "GET", std::string(entry.key));
        auto expected = host::serve_asset(table, entry.key);
        EXPECT_EQ(answer.status, 200) << entry.key;
        EXPECT_EQ(answer.headers["content-type"], expected.media_type) << entry.key;
        EXPECT_EQ(answer.body, std::string(expected.body.begin(), expected.body.end())) << entry.key;
        // Only the script worker's files carry a policy of their own.
        if (std::string_view(entry.key).starts_with(host::script_worker_prefix))
            EXPECT_EQ(answer.headers["content-security-policy"], host::script_worker_policy) << entry.key;
        else
            EXPECT_FALSE(answer.headers.count("content-security-policy")) << entry.key;
    }
    // None of these targets names an asset. The root, query strings, a trailing slash, unknown
    // paths and plain or percent-encoded dot-dot segments all fall back to the index page.
    for (char const* target : { "/", "/?workspaceId=w1", "/?token=abc", "/index.html/", "/no/such/asset", "/../index.html", "/%2e%2e/index.html" }) {
        auto answer = request(server, "GET", target);
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.headers["content-type"], "text/html") << target;
        EXPECT_EQ(answer.body, page_text) << target;
    }
}

TEST(ServeTransport, refuses_bad_tokens_hosts_origins_bodies_paths_and_methods)
{
    ServeProcess server;
    auto port = std::to_string(server.port());
    // A command that answers with the app name, used where a guard, not the command itself, is
    // under test.
    std::string const call = R"({"cmd":"plugin:app|name"})";
    struct Case {
        char const* name;
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;
        std::string body;
        int status;
    };
    std::string const token = server.token();
    // Each row breaks exactly one guard and keeps everything else valid. A missing or wrong token
    // gives 401, and a Host or Origin that is not this loopback server gives 403. Bodies that are
    // not a valid command give 400, an unknown /ipc path gives 404 and a wrong method gives 405.
    Case const cases[] = {
        { "no token", "POST", "/ipc/invoke", {}, call, 401 },
        { "wrong token", "POST", "/ipc/invoke", { { "X-Korvane-Token", std::string(token.size(), '0') } }, call, 401 },
        { "events without token", "GET", "/ipc/events", {}, "", 401 },
        { "events with wrong token", "GET", "/ipc/events?token=nope", {}, "", 401 },
        { "foreign host", "POST", "/ipc/invoke", { { "X-Korvane-Token", token }, { "Host", "evil.example:" + port } }, call, 403 },
        { "host on another port", "GET", "/", { { "Host", "127.0.0.1:1" } }, "", 403 },
        { "foreign origin", "POST", "/ipc/invoke", { { "X-Korvane-Token", token }, { "Origin", "http://evil.example" } }, call, 403 },
        { "null origin", "POST", "/ipc/invoke", { { "X-Korvane-Token", token }, { "Origin", "null" } }, call, 403 },
        { "not JSON", "POST", "/ipc/invoke", { { "X-Korvane-Token", token } }, "cmd=x", 400 },
        { "no cmd", "POST", "/ipc/invoke", { { "X-Korvane-Token", token } }, R"({"args":{}})", 400 },
        { "args not an object", "POST", "/ipc/invoke", { { "X-Korvane-Token", token } }, R"({"cmd":"x","args":[1]})", 400 },
        { "dialog answers not a list", "POST", "/ipc/test/dialog", { { "X-Korvane-Token", token } }, R"({"answers":1})", 400 },
        { "unknown ipc path", "POST", "/ipc/other", { { "X-Korvane-Token", token } }, call, 404 },
        { "invoke by GET", "GET", "/ipc/invoke", { { "X-Korvane-Token", token } }, "", 405 },
        { "assets by POST", "POST", "/index.html", {}, "", 405 },
    };
    for (auto const& row : cases)
        EXPECT_EQ(request(server, row.method, row.target, row.headers, row.body).status, row.status) << row.name;

    // Same-origin pages under either name pass.
    auto local = request(server, "POST", "/ipc/invoke", { { "X-Korvane-Token", token }, { "Origin", "http://localhost:" + port }, { "Host", "localhost:" + port } }, call);
    EXPECT_EQ(local.status, 200);
    // Once every guard passes, the call runs and answers with the app name.
    EXPECT_EQ(Json::parse(local.body), (Json { { "ok", true }, { "value", "Korvane" } }));
}

TEST(ServeTransport, rejects_malformed_and_oversized_requests_without_hanging)
{
    ServeProcess server;
    // Neither a bare word as the request line nor a header line without a colon is accepted.
    EXPECT_EQ(raw(server.port(), "NONSENSE\r\n\r\n").status, 400);
    EXPECT_EQ(raw(server.port(), "GET / HTTP/1.1\r\nBad Header\r\n\r\n").status, 400);
    // The head announces 210000000 bytes but no body follows, so the 413 has to be decided from
    // the header alone.
    auto too_large = "POST /ipc/invoke HTTP/1.1\r\nHost: " + server.host() + "\r\nX-Korvane-Token: " + server.token() + "\r\nContent-Length: 210000000\r\n\r\n";
    EXPECT_EQ(raw(server.port(), too_large).status, 413);
}

TEST(ServeTransport, checks_permissions_by_window_label_and_refused_calls_run_nothing)
{
    ServeProcess server;
    // The window field names the calling window. workspace-x may query main, which is not yet
    // visible.
    EXPECT_EQ(invoke(server, { { "cmd", "plugin:window|is_visible" }, { "args", { { "label", "main" } } }, { "window", "workspace-x" } }),
        (Json { { "ok", true }, { "value", false } }));
    // A window labelled other may not close main, and a call without a window field is refused
    // set_size. The ACL message names the command.
    EXPECT_EQ(invoke(server, { { "cmd", "plugin:window|close" }, { "args", { { "label", "main" } } }, { "window", "other" } }),
        (Json { { "ok", false }, { "error", "Command plugin:window|close not allowed by ACL" } }));
    EXPECT_EQ(invoke(server, { { "cmd", "plugin:window|set_size" } }),
        (Json { { "ok", false }, { "error", "Command plugin:window|set_size not allowed by ACL" } }));
    // Nor does a call refused for its token.
    auto wrong = request(server, "POST", "/ipc/invoke", { { "X-Korvane-Token", "x" } }, R"({"cmd":"plugin:window|close"})");
    EXPECT_EQ(wrong.status, 401);
    // The main window is still there.
    EXPECT_EQ(invoke(server, { { "cmd", "plugin:window|title" } }), (Json { { "ok", true }, { "value", "Korvane" } }));
    // An unknown command gets a not-found error, which differs from the ACL refusal.
    EXPECT_EQ(invoke(server, { { "cmd", "nope" } }), (Json { { "ok", false }, { "error", "Command nope not found" } }));
}

TEST(ServeTransport, records_windows_and_answers_window_commands_from_the_record)
{
    ServeProcess server;
    // Each call must succeed. The helper returns only the value and defaults to the main window
    // with empty args.
    auto value = [&](std::string command, Json args = Json::object(), std::string window = "main") {
        auto answer = invoke(server, { { "cmd", command }, { "args", args }, { "window", window } });
        EXPECT_TRUE(answer["ok"].get<bool>()) << command << ": " << answer.dump();
        return answer["value"];
    };
    // Window state is a record kept by the server. Main starts hidden and becomes visible and
    // focused through show and set_focus. Its size is 1400 by 900 and it has no decorations.
    EXPECT_EQ(value("plugin:window|is_visible"), false);
    value("plugin:window|show");
    value("plugin:window|set_focus");
    EXPECT_EQ(value("plugin:window|is_visible"), true);
    EXPECT_EQ(value("plugin:window|is_focused"), true);
    EXPECT_EQ(value("plugin:window|inner_size"), (Json { { "width", 1400 }, { "height", 900 } }));
    // The toggle maximizes from the unmaximized state, and unmaximize clears it again.
    value("plugin:window|internal_toggle_maximize");
    EXPECT_EQ(value("plugin:window|is_maximized"), true);
    value("plugin:window|unmaximize");
    EXPECT_EQ(value("plugin:window|is_maximized"), false);
    EXPECT_EQ(value("plugin:window|is_decorated"), false);

    Json options = { { "label", "workspace-w1" }, { "url", "index.html?workspaceId=w1" }, { "title", "Korvane — Team" }, { "width", 1400 }, { "height", 900 },
        { "minWidth", 900 }, { "minHeight", 600 }, { "decorations", false }, { "center", true }, { "focus", true } };
    // Creating a window adds its label to the record after main. Its title is read back by setting
    // the window field to the new label.
    value("plugin:webview|create_webview_window", { { "options", options } });
    EXPECT_EQ(value("plugin:window|get_all_windows"), (Json { "main", "workspace-w1" }));
    EXPECT_EQ(value("plugin:window|title", Json::object(), "workspace-w1"), "Korvane — Team");
    // A second create with the same label fails, and the error names the label.
    auto again = invoke(server, { { "cmd", "plugin:webview|create_webview_window" }, { "args", { { "options", options } } } });
    EXPECT_EQ(again, (Json { { "ok", false }, { "error", "a window with label workspace-w1 already exists" } }));
    // Closing from within the new window removes only that window, leaving main.
    value("plugin:window|close", Json::object(), "workspace-w1");
    EXPECT_EQ(value("plugin:window|get_all_windows"), (Json { "main" }));
    EXPECT_EQ(value("plugin:app|version"), "0.1.1");
    EXPECT_EQ(value("plugin:app|identifier"), "com.korvane.app");
}

TEST(ServeTransport, delivers_emitted_and_window_events_as_server_sent_events)
{
    ServeProcess server;
    int stream = connect_to(server.port());
    send_all(stream, "GET /ipc/events?token=" + server.token() + " HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n");
    // Reads up to the opening comment line, so the stream is set up before any event is sent.
    auto opening = read_until(stream, [](std::string const& text) { return text.find(": connected\n\n") != std::string::npos; });
    auto head = parse_answer(opening);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers["content-type"], "text/event-stream");

    EXPECT_EQ(invoke(server, { { "cmd", "plugin:event|emit" }, { "args", { { "event", "workspace-changed" }, { "payload", { { "id", 5 } } } } } }),
        (Json { { "ok", true }, { "value", nullptr } }));
    // Maximizing main produces a window:resized event carrying the maximized size of 1920 by 1080.
    invoke(server, { { "cmd", "plugin:window|maximize" } });

    // Waits until the resize event has arrived and its record has ended with a blank line.
    auto text = read_until(stream, [](std::string const& text) { return text.find("window:resized") != std::string::npos && text.ends_with("\n\n"); });
    close(stream);
    std::vector<Json> events;
    // Each data: line holds one JSON event. The text after the six-character prefix up to the next
    // newline is parsed, so "data: X" followed by a newline gives X.
    for (size_t at = text.find("data: "); at != std::string::npos; at = text.find("data: ", at + 1))
        events.push_back(Json::parse(text.substr(at + 6, text.find('\n', at) - at - 6)));
    // Exactly two events are expected: the emitted one first, with a null window, then the resize
    // for main.
    ASSERT_EQ(events.size(), 2u) << text;
    EXPECT_EQ(events[0], (Json { { "window", nullptr }, { "event", "workspace-changed" }, { "payload", { { "id", 5 } } } }));
    EXPECT_EQ(events[1], (Json { { "window", "main" }, { "event", "window:resized" }, { "payload", { { "width", 1920 }, { "height", 1080 } } } }));
}

TEST(ServeTransport, runs_execute_request_against_a_loopback_server)
{
    ServeProcess server;
    testing::LoopbackServer echo({ "{python}", "{fixtures}/serve_echo_server.py" });
    // The url points at the local echo server, which reports back the method, the path with its
    // query and the body it received.
    Json payload = { { "method", "POST" }, { "url", echo.url("/hello?x=1") }, { "headers", Json::array() }, { "body", "ping" }, { "body_type", "raw" }, { "ignore_ssl", false } };
    auto answer = invoke(server, { { "cmd", "execute_request" }, { "args", { { "payload", payload } } } });
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    EXPECT_EQ(answer["value"]["status"], 200) << answer.dump();
    auto echoed = Json::parse(answer["value"]["body"].get<std::string>());
    EXPECT_EQ(echoed["method"], "POST");
    EXPECT_EQ(echoed["path"], "/hello?x=1");
    EXPECT_EQ(echoed["body"], "ping");
}

TEST(ServeTransport, each_execute_request_has_its_own_connection_closed_once_answered)
{
    ServeProcess server;
    testing::ConnectionCountingServer upstream;
    // body_type none sends the GET without a body.
    Json payload = { { "method", "GET" }, { "url", upstream.url("/hop") }, { "headers", Json::array() }, { "body_type", "none" }, { "ignore_ssl", false } };
    // Two calls in a row, so a connection kept open from the first call would show up on the
    // second.
    for (int call = 0; call < 2; ++call) {
        auto answer = invoke(server, { { "cmd", "execute_request" }, { "args", { { "payload", payload } } } });
        ASSERT_EQ(answer["value"]["status"], 200) << answer.dump();
    }
    auto seen = upstream.when_all_closed();
    // The expected list puts the first call on connection 0 and the second on connection 1, so no
    // connection carries over between calls.
    EXPECT_EQ(seen.request_connections, (std::vector<int> { 0, 0, 1, 1 }));
    EXPECT_EQ(seen.closed, seen.accepted) << "a connection was left open after its answer";
}

TEST(ServeTransport, queues_dialog_answers_with_the_token)
{
    ServeProcess server;
    // The answers are queued in order for later dialog calls, and a path, null and true are all
    // accepted as entries.
    auto answer = request(server, "POST", "/ipc/test/dialog", { { "X-Korvane-Token", server.token() } }, R"({"answers":["/tmp/a.json",null,true]})");
    EXPECT_EQ(answer.status, 200);
    // The same endpoint without the token is refused, even for an empty list.
    EXPECT_EQ(request(server, "POST", "/ipc/test/dialog", {}, R"({"answers":[]})").status, 401);
}

TEST(ServeTransport, stops_with_exit_code_zero_on_sigterm)
{
    ServeProcess server;
    // An open event stream must not keep it alive.
    int stream = connect_to(server.port());
    send_all(stream, "GET /ipc/events?token=" + server.token() + " HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n");
    // Waiting for the connected line makes sure the stream is open when the signal is sent.
    read_until(stream, [](std::string const& text) { return text.find(": connected") != std::string::npos; });
    // terminate gives the process's wait status. WIFEXITED separates a normal exit from death by a
    // signal.
    int status = server.terminate();
    close(stream);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}
}

namespace korvane {
namespace {

TEST(ServeTransport, resolves_xdg_folders_and_path_operations)
{
    ServeProcess server;
    std::string home = std::getenv("HOME");
    std::string config = std::getenv("XDG_CONFIG_HOME");
    struct Case {
        char const* command;
        Json args;
        Json value;
    };
    Case const cases[] = {
        { "plugin:path|resolve_directory", { { "directory", "home" } }, home },
        { "plugin:path|resolve_directory", { { "directory", "appConfig" } }, config + "/com.korvane.app" },
        { "plugin:path|resolve_directory", { { "directory", "document" }, { "path", "a/../b.txt" } }, home + "/Documents/b.txt" },
        { "plugin:path|join", { { "paths", { "/a", "b/", "../c" } } }, "/a/c" },
        { "plugin:path|normalize", { { "path", "/x/./y//z/" } }, "/x/y/z" },
        { "plugin:path|basename", { { "path", "/x/report.json" }, { "ext", ".json" } }, "report" },
        { "plugin:path|extname", { { "path", "/x/report.korvane.json" } }, "json" },
        { "plugin:path|dirname", { { "path", "/x/report.json" } }, "/x" },
        { "plugin:path|is_absolute", { { "path", "x/y" } }, false },
    };
    for (auto const& row : cases) {
        auto answer = invoke(server, { { "cmd", row.command }, { "args", row.args } });
        EXPECT_EQ(answer, (Json { { "ok", true }, { "value", row.value } })) << row.command << " " << row.args.dump();
    }
    // An unknown directory name is an error that names it.
    EXPECT_EQ(invoke(server, { { "cmd", "plugin:path|resolve_directory" }, { "args", { { "directory", "nowhere" } } } }),
        (Json { { "ok", false }, { "error", "unknown base directory: nowhere" } }));
}

}
}

namespace korvane {
namespace {

// Wraps a command and its args in the invoke envelope, with no window field.
Json call(ServeProcess const& server, char const* command, Json args)
{
    return invoke(server, { { "cmd", command }, { "args", std::move(args) } });
}

// The whole success answer for a value, so tests can compare complete answers.
Json ok(Json value) { return { { "ok", true }, { "value", std::move(value) } }; }

TEST(ServeTransport, sql_creates_the_database_in_the_configuration_folder_and_round_trips_values_exactly)
{
    ServeProcess server;
    // The database file is expected in the config home under the app identifier. It must not exist
    // before load, so the test sees load create it.
    auto database = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "com.korvane.app" / "korvane.db";
    ASSERT_FALSE(std::filesystem::exists(database));
    EXPECT_EQ(call(server, "plugin:sql|load", { { "db", "sqlite:korvane.db" } }), ok("sqlite:korvane.db"));
    EXPECT_TRUE(std::filesystem::exists(database));

    auto const big = std::numeric_limits<std::int64_t>::max();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, and big is the largest int64. Both
    // survive only if integers are kept exact. The text mixes non-ASCII characters and quotes.
    Json const values = { "näive ✓ 🙂 \"quoted\"", 9007199254740993LL, nullptr, big, -42 };
    EXPECT_EQ(call(server, "plugin:sql|execute", { { "db", "sqlite:korvane.db" }, { "query", "CREATE TABLE probe (t TEXT, i INTEGER, n TEXT, b INTEGER, m INTEGER)" }, { "values", Json::array() } })["ok"], true);
    auto inserted = call(server, "plugin:sql|execute", { { "db", "sqlite:korvane.db" }, { "query", "INSERT INTO probe VALUES (?, ?, ?, ?, ?)" }, { "values", values } });
    // The first row in the new table gets rowid 1.
    EXPECT_EQ(inserted, ok({ { "rowsAffected", 1 }, { "lastInsertId", 1 } }));
    auto rows = call(server, "plugin:sql|select", { { "db", "sqlite:korvane.db" }, { "query", "SELECT t, i, n, b, m FROM probe" }, { "values", Json::array() } });
    ASSERT_TRUE(rows["ok"].get<bool>()) << rows.dump();
    // Rows come back as objects keyed by column name.
    auto const& row = rows["value"].at(0);
    EXPECT_EQ(row["t"], values[0]);
    EXPECT_EQ(row["i"].get<std::int64_t>(), 9007199254740993LL);
    EXPECT_TRUE(row["n"].is_null());
    EXPECT_EQ(row["b"].get<std::int64_t>(), big);
    EXPECT_EQ(row["m"], -42);
    // The engine's own message comes back for bad SQL.
    EXPECT_EQ(call(server, "plugin:sql|select", { { "db", "sqlite:korvane.db" }, { "query", "SELEC 1" }, { "values", Json::array() } }),
        (Json { { "ok", false }, { "error", "near \"SELEC\": syntax error" } }));
}

TEST(ServeTransport, fs_commands_work_inside_the_scopes_and_refuse_paths_outside_them)
{
    ServeProcess server;
    std::string home = std::getenv("HOME");
    auto file = home + "/notes/a.txt";
    EXPECT_EQ(call(server, "plugin:fs|mkdir", { { "path", home + "/notes" }, { "options", { { "recursive", true } } } }), ok(nullptr));
    EXPECT_EQ(call(server, "plugin:fs|write_text_file", { { "path", file }, { "data", "héllo" } }), ok(nullptr));
    EXPECT_EQ(call(server, "plugin:fs|read_text_file", { { "path", file } }), ok("héllo"));
    EXPECT_EQ(call(server, "plugin:fs|exists", { { "path", file } }), ok(true));
    auto listing = call(server, "plugin:fs|read_dir", { { "path", home + "/notes" } });
    EXPECT_EQ(listing["value"], (Json::array({ { { "name", "a.txt" }, { "isDirectory", false }, { "isFile", true }, { "isSymlink", false } } })));
    auto stat = call(server, "plugin:fs|stat", { { "path", file } });
    // 6 is the UTF-8 byte length of héllo, since é takes two bytes.
    EXPECT_EQ(stat["value"]["size"], 6);
    // A missing file gives an error naming ENOENT rather than a success with empty text.
    EXPECT_EQ(call(server, "plugin:fs|read_text_file", { { "path", home + "/notes/missing.txt" } }),
        (Json { { "ok", false }, { "error", "ENOENT: No such file or directory" } }));
    EXPECT_EQ(call(server, "plugin:fs|remove", { { "path", file } }), ok(nullptr));

    // The second path starts in HOME but climbs out of it. Both are refused, and the error repeats
    // the path exactly as given.
    for (auto const& outside : { std::string("/etc/passwd"), home + "/../../../../../../etc/passwd" }) {
        EXPECT_EQ(call(server, "plugin:fs|read_text_file", { { "path", outside } }),
            (Json { { "ok", false }, { "error", "forbidden path: " + outside } }))
            << outside;
    }
}

TEST(ServeTransport, a_folder_picked_in_the_open_dialog_becomes_readable_and_only_that_folder)
{
    ServeProcess server;
    // Outside every scope: not below HOME, TMPDIR or the user folders.
    std::string root_pattern = "/var/tmp/korvane-pick-XXXXXX";
    // mkdtemp writes the random suffix into the buffer in place, which is why root is built from
    // the buffer only afterwards.
    ASSERT_NE(mkdtemp(root_pattern.data()), nullptr);
    std::filesystem::path root = root_pattern;
    std::filesystem::create_directories(root / "picked" / "deep");
    std::ofstream(root / "picked" / "deep" / "in.txt") << "inside";
    std::ofstream(root / "sibling.txt") << "outside";

    auto read = [&](std::filesystem::path const& path) { return call(server, "plugin:fs|read_text_file", { { "path", path.string() } }); };
    // Before any dialog, the picked folder is outside every scope and cannot be read.
    EXPECT_EQ(read(root / "picked" / "deep" / "in.txt")["ok"], false);

    // The test endpoint queues the folder as the next dialog answer.
    auto queued = request(server, "POST", "/ipc/test/dialog", { { "X-Korvane-Token", server.token() } }, Json({ { "answers", { (root / "picked").string() } } }).dump());
    ASSERT_EQ(queued.status, 200);
    // The open dialog takes the queued answer, and from then on the folder and everything below it
    // can be read.
    auto picked = call(server, "plugin:dialog|open", { { "options", { { "directory", true }, { "recursive", true } } } });
    EXPECT_EQ(picked, ok((root / "picked").string()));
    EXPECT_EQ(read(root / "picked" / "deep" / "in.txt"), ok("inside"));
    // A file next to the picked folder stays forbidden.
    EXPECT_EQ(read(root / "sibling.txt"), (Json { { "ok", false }, { "error", "forbidden path: " + (root / "sibling.txt").string() } }));
    // An empty queue answers as cancelled.
    EXPECT_EQ(call(server, "plugin:dialog|save", { { "options", Json::object() } }), ok(nullptr));
    // Removes the temporary tree made outside the scopes.
    std::filesystem::remove_all(root);
}

}
}
