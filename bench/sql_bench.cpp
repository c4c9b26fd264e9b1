// Times the SQL service in-process, through its registered commands, the way
// a page drives it: each call waits for its answer before the next is made.
// Prints one JSON line; bench/sql_bench.py compares it with the sqlite3 shell.
//
//   sql_bench ROWS   (HOME / XDG_CONFIG_HOME should point at a scratch folder)

#include "calls/service_registry.h"
#include "services/sql/sql_service.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

namespace {

using namespace korvane;

// Every call names its database by this same address, from registration and load through each
// query to close.
constexpr char const* url = "sqlite:bench.db";

// Builds an Invocation for a plugin:sql command, runs the registered handler, then blocks on the
// future until the reply callback sets it, so each call finishes before the next one starts, as a
// page awaits its calls.
Reply call(std::string const& name, json::Json arguments)
{
    std::promise<Reply> promise;
    auto future = promise.get_future();
    Invocation invocation;
    invocation.command = "plugin:sql|" + name;
    invocation.arguments = std::move(arguments);
    invocation.reply = [&promise](Reply reply) { promise.set_value(std::move(reply)); };
    (*services::find_command(invocation.command))(std::move(invocation));
    return future.get();
}

// A rejected reply prints its JSON text and ends the program with status 1, so any timing printed
// comes from a run where every call resolved.
Reply must(Reply reply)
{
    if (!reply.is_resolve()) {
        std::fprintf(stderr, "sql_bench: %s\n", reply.json_text.c_str());
        std::exit(1);
    }
    return reply;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}

int main(int argc, char** argv)
{
    long rows = argc > 1 ? std::atol(argv[1]) : 10000;
    services::register_sql_service({}, url);
    must(call("load", { { "db", url } }));
    // The table is dropped and made anew so each run starts empty; otherwise the ids 1 to rows
    // would collide with the last run's.
    must(call("execute", { { "db", url }, { "query", "DROP TABLE IF EXISTS bench_items" } }));
    must(call("execute", { { "db", url }, { "query", "CREATE TABLE bench_items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, payload TEXT NOT NULL, n INTEGER NOT NULL)" } }));

    auto start = std::chrono::steady_clock::now();
    // One awaited execute per row with no BEGIN around them, so insert_seconds is the per-call
    // cost times rows, e.g. 10000 calls by default.
    for (long i = 1; i <= rows; ++i) {
        must(call("execute", { { "db", url }, { "query", "INSERT INTO bench_items (id, name, payload, n) VALUES (?, ?, ?, ?)" },
                                 { "values", { i, "item " + std::to_string(i), "{\"key\":\"value " + std::to_string(i) + "\"}", i * 7 } } }));
    }
    double insert_seconds = seconds_since(start);

    start = std::chrono::steady_clock::now();
    auto selected = must(call("select", { { "db", url }, { "query", "SELECT id, name, payload, n FROM bench_items ORDER BY id" } }));
    double select_seconds = seconds_since(start);
    // The size of the parsed reply is the number of rows returned, which the exit status checks
    // against rows.
    auto count = json::Json::parse(selected.json_text).size();

    start = std::chrono::steady_clock::now();
    for (long i = 1; i <= rows; ++i)
        must(call("select", { { "db", url }, { "query", "SELECT 1" } }));
    double select1_seconds = seconds_since(start);
    must(call("close", { { "db", url } }));

    std::printf("{\"insert_seconds\":%.6f,\"select_seconds\":%.6f,\"select1_seconds\":%.6f,\"rows\":%zu,\"select_bytes\":%zu}\n", insert_seconds, select_seconds, select1_seconds, count, selected.json_text.size());
    return count == static_cast<std::size_t>(rows) ? 0 : 1;
}
