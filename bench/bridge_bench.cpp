// The desktop bridge itself: a loop of `invoke` calls run by a page in a real
// window of the desktop host (our DesktopHost, its web view, bridge scripts,
// permission check and services), each call awaited before the next, as the
// page's host module makes them. bench/bridge.py runs it under Xvfb beside
// the same loop over the test transport in chromium.
//
//   bridge_bench CALLS [EXECUTE_URL]
//
// Prints one JSON object: per command the calls, the page's wall time, the
// CPU time of this process (the host) and of WebKit's child processes over
// the loop, then the host's CPU over a few seconds with no calls at all.
// HOME and the XDG folders should point at a scratch folder.

#include "calls/service_registry.h"
#include "config/app_context.h"
#include "config/permission_table.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/rendering.h"
#include "brotli_text.h"
#include "process_cpu.h"
#include "services/app/app_service.h"
#include "services/sql/sql_service.h"
#include "support/json/json.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace korvane;
using namespace korvane::host::desktop;

// This process is the host.
double host_cpu_ms() { return korvane::bench::process_cpu_ms(); }

// User and system time of this process's live descendants (WebKit's web and
// network processes, with the sandbox's launcher between them and us), in ms.
double children_cpu_ms()
{
    struct Process {
        long parent = 0;
        double cpu_ms = 0;
    };
    std::map<long, Process> processes;
    auto const ticks = double(sysconf(_SC_CLK_TCK));
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    while (auto* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (!end || *end || pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        // The fields after the name start with the third, the state.
        std::istringstream fields(text.substr(close + 2));
        std::vector<std::string> values;
        for (std::string field; values.size() < 13 && fields >> field;)
            values.push_back(field);
        if (values.size() < 13)
            continue;
        processes[pid] = { std::atol(values[1].c_str()), (std::atof(values[11].c_str()) + std::atof(values[12].c_str())) * 1000.0 / ticks };
    }
    closedir(proc);
    long const self = getpid();
    double total = 0;
    for (auto const& [pid, process] : processes) {
        for (long parent = process.parent; parent > 1; parent = processes.count(parent) ? processes[parent].parent : 0) {
            if (parent == self) {
                total += process.cpu_ms;
                break;
            }
        }
    }
    return total;
}

// Runs an async function body in the page and waits, on the main loop, for
// the JSON of what it returns.
std::string run_page_loop(WebKitWebView* web_view, std::string const& body)
{
    struct Outcome {
        GMainLoop* loop;
        std::string json;
    } outcome { g_main_loop_new(nullptr, FALSE), {} };
    webkit_web_view_call_async_javascript_function(web_view, body.c_str(), gssize(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* outcome = static_cast<Outcome*>(data);
            GError* error = nullptr;
            if (auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
                g_autofree char* json = jsc_value_to_json(value, 0);
                outcome->json = json ? json : "null";
                g_object_unref(value);
            } else {
                outcome->json = json::to_compact_text(json::Json { { "error", error ? error->message : "failed" } });
                g_clear_error(&error);
            }
            g_main_loop_quit(outcome->loop);
        },
        &outcome);
    g_main_loop_run(outcome.loop);
    g_main_loop_unref(outcome.loop);
    return outcome.json;
}

void run_main_loop_for(std::chrono::milliseconds duration)
{
    auto* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add_once(guint(duration.count()), [](gpointer data) { g_main_loop_quit(static_cast<GMainLoop*>(data)); }, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

struct Case {
    std::string name;
    std::string command;
    json::Json arguments;
};

// The loop the page runs: warm-up calls, then `calls` awaited one by one,
// each as the page's transport makes it (the arguments written and the
// answer read by the page when the bridge takes text).
std::string loop_script(Case const& entry, int calls)
{
    auto const command = json::to_compact_text(json::Json(entry.command));
    auto const arguments = json::to_compact_text(entry.arguments);
    return "const bridge = window.__KORVANE_BRIDGE__;\n"
           "const args = " + arguments + ";\n"
           "const call = bridge.invokeText\n"
           "  ? async () => JSON.parse(await bridge.invokeText(" + command + ", JSON.stringify(args)))\n"
           "  : () => bridge.invoke(" + command + ", args);\n"
           "for (let i = 0; i < 50; ++i) await call();\n"
           "const start = performance.now();\n"
           "for (let i = 0; i < " + std::to_string(calls) + "; ++i) await call();\n"
           "return performance.now() - start;";
}

}

int main(int argc, char** argv)
{
    int const calls = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::string const execute_url = argc > 2 ? argv[2] : "";
    if (calls <= 0) {
        std::fprintf(stderr, "usage: %s CALLS [EXECUTE_URL]\n", argv[0]);
        return 2;
    }
    // The renderer the program itself picks.
    if (!init_gtk_with_chosen_renderer()) {
        std::fprintf(stderr, "bridge_bench: no display\n");
        return 1;
    }
    auto* application = gtk_application_new("com.korvane.bridge-bench", G_APPLICATION_NON_UNIQUE);
    if (!g_application_register(G_APPLICATION(application), nullptr, nullptr))
        return 1;

    static auto const page = bench::brotli("<!doctype html><html><head><meta charset=\"utf-8\"><title>bridge bench</title></head><body></body></html>");
    config::AssetTableDescription assets;
    assets.entries.push_back({ "/index.html", page });
    config::AppContext context;
    context.config.identifier = "com.korvane.app";
    context.permissions = config::build_permission_table();
    context.assets = std::make_unique<config::AssetTable>(std::move(assets));
    config::set_active_permissions(&context.permissions);

    constexpr char const* database = "sqlite:bench.db";
    services::register_sql_service({}, database);
    services::app::register_app_service({ "Korvane", "1.0.0", "com.korvane.app" });

    DesktopHost host(context, application);
    WindowOptions options;
    options.label = "main";
    options.url = DesktopHost::page_address("index.html");
    options.width = 800;
    options.height = 600;
    if (auto created = host.create_window(options); created.is_error()) {
        std::fprintf(stderr, "bridge_bench: %s\n", created.error().c_str());
        return 1;
    }
    auto* web_view = host.find_window("main")->web_view();
    while (webkit_web_view_is_loading(web_view) || run_page_loop(web_view, "return document.readyState") != "\"complete\"")
        run_main_loop_for(std::chrono::milliseconds(20));

    auto loaded = run_page_loop(web_view, "return await window.__KORVANE_BRIDGE__.invoke('plugin:sql|load', { db: '" + std::string(database) + "' })");
    if (loaded != "\"" + std::string(database) + "\"") {
        std::fprintf(stderr, "bridge_bench: plugin:sql|load answered %s\n", loaded.c_str());
        return 1;
    }

    std::vector<Case> cases = {
        { "app version (answered on the main thread)", "plugin:app|version", json::Json::object() },
        { "sql select 1 (connection thread)", "plugin:sql|select", { { "db", database }, { "query", "SELECT 1" }, { "values", json::Json::array() } } },
    };
    if (!execute_url.empty()) {
        cases.push_back({ "execute_request GET (dispatcher task)", "execute_request",
            { { "payload", { { "method", "GET" }, { "url", execute_url }, { "headers", json::Json::array() }, { "body_type", "none" }, { "ignore_ssl", false } } } } });
    }

    auto results = json::OrderedJson::array();
    for (auto const& entry : cases) {
        // Lets what the page load left running settle first.
        run_main_loop_for(std::chrono::milliseconds(300));
        double const host_before = host_cpu_ms();
        double const children_before = children_cpu_ms();
        auto answer = run_page_loop(web_view, loop_script(entry, calls));
        double const host_ms = host_cpu_ms() - host_before;
        double const children_ms = children_cpu_ms() - children_before;
        auto wall = json::Json::parse(answer, nullptr, false);
        if (!wall.is_number()) {
            std::fprintf(stderr, "bridge_bench: %s failed: %s\n", entry.command.c_str(), answer.c_str());
            return 1;
        }
        results.push_back({ { "name", entry.name }, { "command", entry.command }, { "calls", calls }, { "wall_ms", wall.get<double>() },
            { "host_cpu_ms", host_ms }, { "webkit_cpu_ms", children_ms } });
    }

    // No calls at all: what the host burns while the page waits.
    constexpr auto idle = std::chrono::seconds(3);
    double const idle_before = host_cpu_ms();
    run_main_loop_for(idle);
    double const idle_ms = host_cpu_ms() - idle_before;

    json::OrderedJson report { { "cases", results }, { "idle_seconds", idle.count() }, { "idle_host_cpu_ms", idle_ms } };
    std::printf("%s\n", json::to_compact_text(report).c_str());
    std::fflush(stdout);
    // Connection and worker threads may still run; skip the static destructors.
    _exit(0);
}
