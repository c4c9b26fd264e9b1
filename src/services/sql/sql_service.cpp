/*
 * Serves SQL commands from pages and gives each pair of window label and database URL its own
 * connection worker, so one window's calls on one URL run in order on one thread. load finds or
 * creates that worker under the shared state lock. On the worker it then opens the file, passes
 * the URL's migration gate and switches to WAL. execute and select post statements to the same
 * worker, and close or a page going away removes handles from the map and posts closes. The gate
 * lets the first load of a URL in the process apply the registered list while concurrent first
 * loads wait for its outcome.
 */
#include "services/sql/sql_service.h"

#include "calls/page_lifecycle.h"

#include "calls/service_registry.h"
#include "services/sql/connection_worker.h"
#include "services/sql/database_url.h"
#include "services/sql/migrator.h"
#include "support/json/record_reader.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace korvane::services {

namespace {

using sql::ConnectionWorker;
using sql::Database;

// The migration list of one URL: used by the first load in the process only.
struct MigrationGate {
    // Pending until a load takes the list, Running while that load applies it, Done afterwards; it
    // never goes back, so the list is applied at most once per process.
    enum class State {
        Pending,
        Running,
        Done,
    };
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Pending;
    std::vector<Migration> migrations;
    // Set only when the migration run failed; its kind decides what later loads see.
    std::optional<sql::MigrationError> error;
};

// What the worker thread of one handle knows about its opening. Touched only
// on that worker's thread.
struct OpenState {
    // Set by the first load queued on this worker, so later loads on it answer from the stored
    // outcome instead of opening again.
    bool tried = false;
    // The text of a failed open; stays empty after a successful one.
    std::string error;
};

// Copied between the map and posted tasks, so a task keeps its worker and open state alive after
// the handle leaves the map.
struct Handle {
    std::shared_ptr<ConnectionWorker> worker;
    std::shared_ptr<OpenState> open;
};

using HandleKey = std::pair<std::string, std::string>; // window label, URL

// Held only for map look-ups, never while SQLite works.
struct ServiceState {
    std::mutex mutex;
    // The transparent comparator lets look-ups use string-like keys without building a
    // std::string.
    std::map<std::string, std::shared_ptr<MigrationGate>, std::less<>> gates;
    std::map<HandleKey, Handle> handles;
};

ServiceState& state()
{
    // Leaked on purpose: detached workers may still touch it while the process exits.
    static auto* instance = new ServiceState;
    return *instance;
}

std::string not_loaded_text(std::string const& url) { return "database " + url + " not loaded"; }

// Builds texts such as "invalid args `db` for command `load`: ..." followed by the detail.
std::string invalid_args(std::string_view command, std::string_view key, std::string const& detail)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

struct Arguments {
    std::optional<std::string> db;
    std::string query;
    json::Json values = json::Json::array();
};

enum class Wants {
    Database,
    OptionalDatabase,
    Statement,
};

// Reads the arguments with the texts the bridge gives for bad ones.
Result<Arguments> read_arguments(Invocation const& invocation, std::string_view command, Wants wants)
{
    auto const& args = invocation.arguments;
    // Arguments that are not an object, a missing key or a null value all count as absent, which
    // is allowed when the field is optional and an error when it is required. A bytes payload has
    // no keys, so every field is rejected.
    auto text_field = [&](std::string_view key, bool required) -> Result<std::optional<std::string>> {
        if (invocation.has_bytes_payload)
            return Err { invalid_args(command, key, "command " + std::string(command) + " expected a value for key " + std::string(key) + " but the IPC call used a bytes payload") };
        if (!args.is_object() || !args.contains(key) || args.at(std::string(key)).is_null()) {
            if (!required)
                return std::optional<std::string> {};
            return Err { invalid_args(command, key, "command " + std::string(command) + " missing required key " + std::string(key)) };
        }
        auto read = json::read_string(args.at(std::string(key)));
        if (read.is_error())
            return Err { invalid_args(command, key, read.release_error()) };
        return std::optional<std::string> { read.release_value() };
    };

    Arguments arguments;
    // The URL is optional only for close; every other command requires it.
    arguments.db = TRY(text_field("db", wants != Wants::OptionalDatabase));
    if (wants != Wants::Statement)
        return arguments;
    // Required, so the optional always holds a string here.
    arguments.query = TRY(text_field("query", true)).value();
    // Absent or null values leave values as the empty array.
    if (args.contains("values") && !args.at("values").is_null()) {
        auto const& values = args.at("values");
        if (!values.is_array())
            return Err { invalid_args(command, "values", json::invalid_type(values, "a sequence")) };
        arguments.values = values;
    }
    return arguments;
}

// Erases only while the stored worker is still this one, so a different handle stored under the
// same key is left in place.
void forget_handle(HandleKey const& key, std::shared_ptr<ConnectionWorker> const& worker)
{
    std::lock_guard lock(state().mutex);
    auto found = state().handles.find(key);
    if (found != state().handles.end() && found->second.worker == worker)
        state().handles.erase(found);
}

// Runs on the worker of the connection that got there first; concurrent
// first loads wait for it and share its outcome.
Status<> pass_migration_gate(MigrationGate& gate, Database& database, std::string const& url)
{
    // The first caller takes the list and releases the gate lock while migrating, so other loads
    // reach the wait below rather than blocking on the mutex for the whole run.
    std::unique_lock lock(gate.mutex);
    switch (gate.state) {
    case MigrationGate::State::Pending: {
        gate.state = MigrationGate::State::Running;
        auto migrations = std::move(gate.migrations);
        lock.unlock();
        auto applied = sql::apply_migrations(database, std::move(migrations), url);
        lock.lock();
        gate.state = MigrationGate::State::Done;
        if (applied.is_error())
            gate.error = applied.error();
        // Wakes every load that arrived during the run; they all read the same error.
        gate.done.notify_all();
        if (applied.is_error())
            return Err { applied.error().text };
        return Empty {};
    }
    case MigrationGate::State::Running:
        // The predicate guards against spurious wake-ups and a notify that came before the wait.
        gate.done.wait(lock, [&] { return gate.state == MigrationGate::State::Done; });
        if (gate.error)
            return Err { gate.error->text };
        return Empty {};
    case MigrationGate::State::Done:
        // A refused file stays refused; a failed migration is tried again
        // only by the next process.
        if (gate.error && gate.error->kind == sql::MigrationError::Kind::Refused)
            return Err { gate.error->text };
        return Empty {};
    }
    return Empty {};
}

Result<Database> open_database(std::string const& url, std::filesystem::path const& path, std::shared_ptr<MigrationGate> const& gate)
{
    std::error_code error;
    // Creates missing parent folders; a folder that already exists is not an error.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return Err { "Failed to create the folder of database " + url + ": " + error.message() };
    auto opened = Database::open(path);
    if (opened.is_error())
        return Err { "Failed to open database " + url + ": " + opened.release_error() };
    auto database = opened.release_value();
    // A URL with no registered list has no gate and opens without migrations.
    if (gate)
        TRY(pass_migration_gate(*gate, database, url));
    // Runs only after the gate passed, since a refused or failed gate returns first.
    TRY(database.run("PRAGMA journal_mode = WAL", json::Json::array(), sql::RowHandling::Discard));
    return database;
}

void load(Invocation invocation)
{
    auto arguments = read_arguments(invocation, "load", Wants::Database);
    if (arguments.is_error())
        return invocation.reply(Reply::reject(arguments.error()));
    auto url = *arguments->db;
    auto path = sql::database_path(url);
    if (path.is_error())
        return invocation.reply(Reply::reject(path.error()));

    // Keyed by window label and URL, so two windows on one URL get separate connections.
    HandleKey key { invocation.window_label, url };
    Handle handle;
    std::shared_ptr<MigrationGate> gate;
    {
        std::lock_guard lock(state().mutex);
        auto found = state().handles.find(key);
        if (found == state().handles.end())
            found = state().handles.emplace(key, Handle { ConnectionWorker::start(), std::make_shared<OpenState>() }).first;
        handle = found->second;
        if (auto registered = state().gates.find(url); registered != state().gates.end())
            gate = registered->second;
    }

    // Runs on the worker's thread, where the Database lives in the worker's optional; path and
    // reply are moved in, key, handle and gate copied.
    handle.worker->post([key, handle, gate, path = path.release_value(), reply = std::move(invocation.reply)](std::optional<Database>& database) {
        auto const& url = key.second;
        // A repeat load of an open database answers with the URL again without reopening.
        if (database)
            return reply(Reply::resolve(json::to_compact_text(json::Json(url))));
        // A load queued behind a failed open answers with that failure instead of opening again on
        // a worker that is being closed.
        if (handle.open->tried)
            return reply(Reply::reject(handle.open->error.empty() ? not_loaded_text(url) : handle.open->error));
        handle.open->tried = true;
        auto opened = open_database(url, path, gate);
        if (opened.is_error()) {
            handle.open->error = opened.error();
            // Removing the handle from the map and closing its worker lets the next load start
            // over with a new worker.
            forget_handle(key, handle.worker);
            handle.worker->post_close([](std::optional<Database>&) { });
            return reply(Reply::reject(opened.error()));
        }
        database = opened.release_value();
        reply(Reply::resolve(json::to_compact_text(json::Json(url))));
    });
}

void run_statement(Invocation invocation, std::string_view command, sql::RowHandling rows)
{
    auto arguments = read_arguments(invocation, command, Wants::Statement);
    if (arguments.is_error())
        return invocation.reply(Reply::reject(arguments.error()));
    auto url = *arguments->db;

    std::shared_ptr<ConnectionWorker> worker;
    {
        std::lock_guard lock(state().mutex);
        // Only the calling window's own handle is used; another window's load of the same URL does
        // not count.
        auto found = state().handles.find(HandleKey { invocation.window_label, url });
        if (found != state().handles.end())
            worker = found->second.worker;
    }
    if (!worker)
        return invocation.reply(Reply::reject(not_loaded_text(url)));

    worker->post([url, rows, arguments = arguments.release_value(), reply = std::move(invocation.reply)](std::optional<Database>& database) {
        // A worker whose open failed or has not yet run answers not loaded.
        if (!database)
            return reply(Reply::reject(not_loaded_text(url)));
        auto outcome = database->run(arguments.query, arguments.values, rows);
        if (outcome.is_error())
            return reply(Reply::reject(outcome.error()));
        if (rows == sql::RowHandling::Collect)
            return reply(Reply::resolve(json::to_compact_text(outcome->rows)));
        // Ordered JSON keeps rowsAffected before lastInsertId in the reply text.
        json::OrderedJson result;
        result["rowsAffected"] = outcome->rows_affected;
        result["lastInsertId"] = outcome->last_insert_id;
        reply(Reply::resolve(json::to_compact_text(result)));
    });
}

std::vector<Handle> take_handles(std::string const& window_label, std::optional<std::string> const& url)
{
    std::vector<Handle> taken;
    std::lock_guard lock(state().mutex);
    for (auto it = state().handles.begin(); it != state().handles.end();) {
        // With no URL given, every handle of the window matches.
        if (it->first.first == window_label && (!url || it->first.second == *url)) {
            taken.push_back(it->second);
            // Erased under the lock, so no later look-up finds these workers.
            it = state().handles.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void close(Invocation invocation)
{
    auto arguments = read_arguments(invocation, "close", Wants::OptionalDatabase);
    if (arguments.is_error())
        return invocation.reply(Reply::reject(arguments.error()));
    auto handles = take_handles(invocation.window_label, arguments->db);
    // Closing a named URL that is not loaded is an error; closing all of a window's handles when
    // it has none succeeds.
    if (handles.empty()) {
        if (arguments->db)
            return invocation.reply(Reply::reject(not_loaded_text(*arguments->db)));
        return invocation.reply(Reply::resolve("true"));
    }
    // Answer once every connection is closed, so a load that follows finds
    // no lock left behind.
    auto remaining = std::make_shared<std::atomic<std::size_t>>(handles.size());
    // Shared by all close callbacks, since only one of them answers.
    auto reply = std::make_shared<ReplyChannel>(std::move(invocation.reply));
    for (auto const& handle : handles) {
        handle.worker->post_close([remaining, reply](std::optional<Database>&) {
            // fetch_sub returns the value before subtracting, so with three handles the callbacks
            // see 3, 2 and 1, and only the last replies.
            if (remaining->fetch_sub(1) == 1)
                (*reply)(Reply::resolve("true"));
        });
    }
}

}

void register_sql_service(std::vector<Migration> migrations, std::string database_url)
{
    {
        std::lock_guard lock(state().mutex);
        // operator[] adds the map entry; the gate itself is created on the first registration of a
        // URL.
        auto& gate = state().gates[database_url];
        if (!gate)
            gate = std::make_shared<MigrationGate>();
        // Reading the state under the gate mutex keeps it consistent with a load that is moving
        // the list out.
        std::lock_guard gate_lock(gate->mutex);
        // A list registered after its first load would never be applied; keep the one in use.
        if (gate->state == MigrationGate::State::Pending)
            gate->migrations = std::move(migrations);
    }
    register_command("plugin:sql|load", load);
    // A page that goes away closes its window's connections through sql_page_gone.
    add_page_gone_handler(sql_page_gone);
    register_command("plugin:sql|execute", [](Invocation invocation) { run_statement(std::move(invocation), "execute", sql::RowHandling::Discard); });
    register_command("plugin:sql|select", [](Invocation invocation) { run_statement(std::move(invocation), "select", sql::RowHandling::Collect); });
    register_command("plugin:sql|close", close);
}

void sql_page_gone(std::string const& window_label)
{
    // Posts the closes and returns without waiting for them.
    for (auto const& handle : take_handles(window_label, std::nullopt))
        handle.worker->post_close([](std::optional<Database>&) { });
}

}
