/*
 * Tests the SQL service's command contract. It covers how bound values and result rows map to
 * JSON, what execute reports, how errors and bad arguments are answered, which database names are
 * allowed, and how handles, transactions and locks behave per window. The suite registers the
 * service once with an empty migration list; each SetUp loads the shared database under main and
 * recreates table t, and each TearDown closes the three window labels the tests use. Calls go
 * through the command registry with a promise-backed reply, split into start and finish so a test
 * can see a call return before its answer arrives.
 */
#include "calls/service_registry.h"
#include "services/sql/sql_service.h"
#include "support/paths/app_paths.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <limits>

namespace korvane {
namespace {

struct Answer {
    bool ok = false;
    // The reply's text as sent, so key order and integer digits can be checked.
    std::string text;
    // Parsed as ordered JSON so object keys keep the order they had in the reply.
    json::OrderedJson value;
    std::string error;
};

class SqlService : public ::testing::Test {
protected:
    // Runs once per suite, so every test shares one registration; with an empty list, load applies
    // no migrations.
    static void SetUpTestSuite() { services::register_sql_service({}, "sqlite:service.db"); }

    // Calls the registered command as the bridge does; the caller gets the
    // future back so it can see that the call did not wait for SQLite.
    static std::future<Reply> start(std::string const& name, json::Json arguments, std::string window)
    {
        // Shared ownership keeps the promise alive for an answer that arrives after the caller has
        // stopped waiting.
        auto promise = std::make_shared<std::promise<Reply>>();
        auto future = promise->get_future();
        Invocation invocation;
        invocation.command = "plugin:sql|" + name;
        invocation.arguments = std::move(arguments);
        invocation.window_label = std::move(window);
        invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
        auto const* command = services::find_command(invocation.command);
        EXPECT_NE(command, nullptr) << invocation.command;
        (*command)(std::move(invocation));
        return future;
    }

    static Answer finish(std::future<Reply> future)
    {
        // The wait is bounded so a call that never answers fails the test instead of hanging it.
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            return { false, "", nullptr, "no answer within 60 s" };
        auto reply = future.get();
        auto value = json::OrderedJson::parse(reply.json_text);
        if (reply.is_resolve())
            return { true, reply.json_text, value, {} };
        // A rejection's text is a JSON string; error holds it decoded, and text keeps it raw.
        return { false, reply.json_text, nullptr, value.get<std::string>() };
    }

    static Answer call(std::string const& name, json::Json arguments, std::string window = "main")
    {
        return finish(start(name, std::move(arguments), std::move(window)));
    }

    static Answer run(std::string const& name, std::string const& query, json::Json values = json::Json::array(), std::string window = "main")
    {
        return call(name, { { "db", "sqlite:service.db" }, { "query", query }, { "values", std::move(values) } }, std::move(window));
    }

    void SetUp() override
    {
        // Dropping and recreating t gives each test an empty table, even though the database file
        // persists across tests.
        ASSERT_TRUE(call("load", { { "db", "sqlite:service.db" } }).ok);
        ASSERT_TRUE(run("execute", "DROP TABLE IF EXISTS t").ok);
        ASSERT_TRUE(run("execute", "CREATE TABLE t (id INTEGER PRIMARY KEY, v)").ok);
    }

    void TearDown() override
    {
        // Closes every window a test might have used, whether or not it did, and ignores the
        // answers.
        for (auto const* window : { "main", "other", "gone" })
            call("close", json::Json::object(), window);
    }
};

// Each value is inserted alone, read back with typeof, then matched against itself with IS.
TEST_F(SqlService, values_round_trip_exactly_by_their_json_kind)
{
    struct Case {
        char const* name;
        json::Json bound;
        char const* stored_type;
        char const* answered;
    };
    // JSON strings bind as text, with the NUL and the length kept. Integers bind as 64-bit values,
    // exact beyond 2^53 and at both ends of the range. Doubles bind as real and null as NULL,
    // booleans as 1 and 0, and arrays and objects as their compact JSON text.
    Case const cases[] = {
        { "text", "hello", "text", R"("hello")" },
        { "unicode", "Grüße, 世界 👋 \u00e9\u0301", "text", "\"Grüße, 世界 👋 \u00e9\u0301\"" },
        { "text with a NUL", std::string("a\0b", 3), "text", R"("a\u0000b")" },
        { "empty text", "", "text", R"("")" },
        { "integer", 42, "integer", "42" },
        { "negative integer", -7, "integer", "-7" },
        { "2^53 + 1", std::int64_t { 9007199254740993 }, "integer", "9007199254740993" },
        { "INT64 max", std::numeric_limits<std::int64_t>::max(), "integer", "9223372036854775807" },
        { "INT64 min", std::numeric_limits<std::int64_t>::min(), "integer", "-9223372036854775808" },
        { "real", 1.5, "real", "1.5" },
        { "null", nullptr, "null", "null" },
        { "true", true, "integer", "1" },
        { "false", false, "integer", "0" },
        { "list", json::Json::array({ 1, "a" }), "text", R"("[1,\"a\"]")" },
        { "object", json::Json { { "a", 1 } }, "text", R"("{\"a\":1}")" },
    };
    for (auto const& row : cases) {
        ASSERT_TRUE(run("execute", "DELETE FROM t").ok);
        auto inserted = run("execute", "INSERT INTO t (id, v) VALUES (1, ?)", json::Json::array({ row.bound }));
        ASSERT_TRUE(inserted.ok) << row.name << ": " << inserted.error;
        auto selected = run("select", "SELECT typeof(v) AS type, v FROM t WHERE id = 1");
        ASSERT_TRUE(selected.ok) << row.name << ": " << selected.error;
        // The expected text is built literally, so key order (type before v) and every digit must
        // match exactly.
        EXPECT_EQ(selected.text, std::string(R"([{"type":")") + row.stored_type + R"(","v":)" + row.answered + "}]") << row.name;
        // The value also matches itself when bound again.
        auto matched = run("select", "SELECT count(*) AS n FROM t WHERE v IS ?", json::Json::array({ row.bound }));
        EXPECT_EQ(matched.text, R"([{"n":1}])") << row.name;
    }
}

TEST_F(SqlService, select_answers_rows_in_statement_order_with_columns_in_column_order)
{
    // Rows are inserted out of id order, and id 2 gets a null v.
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (?, ?), (?, ?), (?, ?)", { 3, "c", 1, "a", 2, nullptr }).ok);
    // The aliases are not alphabetical, so the answer shows that select order is kept; the blob
    // X'00FF10' comes back as the byte array [0,255,16].
    auto rows = run("select", "SELECT v AS zeta, id AS alpha, X'00FF10' AS bytes, 2.25 AS real FROM t ORDER BY id DESC");
    ASSERT_TRUE(rows.ok) << rows.error;
    EXPECT_EQ(rows.text, R"([{"zeta":"c","alpha":3,"bytes":[0,255,16],"real":2.25},{"zeta":null,"alpha":2,"bytes":[0,255,16],"real":2.25},{"zeta":"a","alpha":1,"bytes":[0,255,16],"real":2.25}])");
    // No matching row answers an empty array.
    EXPECT_EQ(run("select", "SELECT * FROM t WHERE id > ?", { 100 }).text, "[]");
}

TEST_F(SqlService, execute_answers_rows_affected_and_the_last_row_id)
{
    struct Case {
        char const* query;
        json::Json values;
        char const* answer;
    };
    // Each case runs on the state the previous one left. The second omits id, so INTEGER PRIMARY
    // KEY takes the highest id plus one: 11 + 1 = 12. lastInsertId then stays 12 through the
    // UPDATE, CREATE and SELECT. The last case reports 2 rows affected (one inserted plus one
    // deleted) and lastInsertId 20.
    Case const cases[] = {
        { "INSERT INTO t (id, v) VALUES (?, ?), (?, ?)", { 10, "x", 11, "y" }, R"({"rowsAffected":2,"lastInsertId":11})" },
        { "INSERT INTO t (v) VALUES (?)", { "z" }, R"({"rowsAffected":1,"lastInsertId":12})" },
        { "UPDATE t SET v = ? WHERE id >= ?", { "u", 11 }, R"({"rowsAffected":2,"lastInsertId":12})" },
        // Statements that change no row count none, whatever ran before.
        { "CREATE TABLE IF NOT EXISTS other (a)", json::Json::array(), R"({"rowsAffected":0,"lastInsertId":12})" },
        { "SELECT * FROM t", json::Json::array(), R"({"rowsAffected":0,"lastInsertId":12})" },
        // Several statements share the values in order.
        { "INSERT INTO t (id, v) VALUES (?, 'a'); DELETE FROM t WHERE id = ?;", { 20, 10 }, R"({"rowsAffected":2,"lastInsertId":20})" },
    };
    for (auto const& row : cases) {
        auto answer = run("execute", row.query, row.values);
        EXPECT_EQ(answer.text, row.answer) << row.query << " " << answer.error;
    }
    // id 10 was deleted by the last case; 11 and 12 remain from earlier and 20 was added.
    EXPECT_EQ(run("select", "SELECT id FROM t ORDER BY id").text, R"([{"id":11},{"id":12},{"id":20}])");
}

TEST_F(SqlService, failures_reject_with_the_engine_message_and_change_nothing)
{
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (1, 'a')").ok);
    struct Case {
        char const* command;
        char const* query;
        json::Json values;
        char const* error;
    };
    // Engine errors come back as SQLite's own message. A mismatch between placeholders and values
    // gets the service's wording, in singular or plural form to match the counts.
    Case const cases[] = {
        { "execute", "SELEC 1", json::Json::array(), "near \"SELEC\": syntax error" },
        { "select", "SELECT * FROM nope", json::Json::array(), "no such table: nope" },
        { "execute", "INSERT INTO t (id, v) VALUES (?, ?)", { 1, "dup" }, "UNIQUE constraint failed: t.id" },
        { "execute", "INSERT INTO t (id, v) VALUES (?, ?)", { 5 }, "wrong number of values: the SQL has 2 placeholders but 1 value was given" },
        { "execute", "INSERT INTO t (id, v) VALUES (?, 'x')", { 5, 6 }, "wrong number of values: the SQL has 1 placeholder but 2 values were given" },
        { "select", "SELECT 1", { 5 }, "wrong number of values: the SQL has 0 placeholders but 1 value was given" },
    };
    for (auto const& row : cases) {
        auto answer = run(row.command, row.query, row.values);
        EXPECT_FALSE(answer.ok) << row.query;
        EXPECT_EQ(answer.error, row.error) << row.query;
    }
    // Values are bound, never read as SQL.
    auto hostile = std::string("a'); DROP TABLE t; --");
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (2, ?)", { hostile }).ok);
    // Only rows 1 and 2 exist, so none of the refused inserts added a row, and the bound text was
    // stored as plain data.
    EXPECT_EQ(run("select", "SELECT v FROM t ORDER BY id").value, json::OrderedJson::parse(R"([{"v":"a"},{"v":"a'); DROP TABLE t; --"}])"));
}

TEST_F(SqlService, bad_arguments_and_unloaded_handles_are_refused)
{
    struct Case {
        char const* command;
        json::Json arguments;
        char const* error;
    };
    // Argument errors name the key and the command. On load, a URL with another scheme or with no
    // file name is refused. execute and close on a URL that was never loaded answer not loaded.
    Case const cases[] = {
        { "load", json::Json::object(), "invalid args `db` for command `load`: command load missing required key db" },
        { "load", { { "db", 5 } }, "invalid args `db` for command `load`: invalid type: integer `5`, expected a string" },
        { "execute", { { "db", "sqlite:service.db" } }, "invalid args `query` for command `execute`: command execute missing required key query" },
        { "select", { { "db", "sqlite:service.db" }, { "query", "SELECT 1" }, { "values", { { "a", 1 } } } }, "invalid args `values` for command `select`: invalid type: map, expected a sequence" },
        { "execute", { { "db", "sqlite:never-loaded.db" }, { "query", "SELECT 1" } }, "database sqlite:never-loaded.db not loaded" },
        { "close", { { "db", "sqlite:never-loaded.db" } }, "database sqlite:never-loaded.db not loaded" },
        { "load", { { "db", "postgres://localhost/x" } }, "Unsupported database URL \"postgres://localhost/x\": only sqlite: URLs are supported" },
        { "load", { { "db", "sqlite:" } }, "Database URL \"sqlite:\" names no database file" },
    };
    for (auto const& row : cases) {
        auto answer = call(row.command, row.arguments);
        EXPECT_FALSE(answer.ok) << row.arguments.dump();
        EXPECT_EQ(answer.error, row.error);
    }
    // Values may be left out when the SQL has no placeholder.
    EXPECT_EQ(call("select", { { "db", "sqlite:service.db" }, { "query", "SELECT 7 AS n" } }).text, R"([{"n":7}])");
    // Handles belong to the window that loaded them.
    EXPECT_EQ(run("select", "SELECT 1", json::Json::array(), "other").error, "database sqlite:service.db not loaded");
}

TEST_F(SqlService, database_names_that_leave_the_configuration_folder_are_refused)
{
    // An absolute path under HOME, outside the configuration folder.
    auto outside = std::filesystem::path(std::getenv("HOME")) / "outside.db";
    // Refused in turn: a parent reference, an absolute path, a subfolder, a bare .. and even a
    // name that merely contains ..
    for (std::string const& url : std::vector<std::string> { "sqlite:../outside.db", "sqlite:" + outside.string(), "sqlite:sub/inner.db", "sqlite:..", "sqlite:a..b.db" }) {
        auto answer = call("load", { { "db", url } });
        EXPECT_FALSE(answer.ok) << url;
        EXPECT_EQ(answer.error, "Database URL \"" + url + "\" is refused: the database must be a plain file name in the application's configuration folder");
    }
    // Nothing was created for any refused name.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(paths::config_directory() / "sub"));
    // Any plain name lives beside korvane.db.
    ASSERT_TRUE(call("load", { { "db", "sqlite:notes.db" } }).ok);
    EXPECT_TRUE(std::filesystem::is_regular_file(paths::config_directory() / "notes.db"));
    // close naming a db answers true.
    EXPECT_EQ(call("close", { { "db", "sqlite:notes.db" } }).text, "true");
}

TEST_F(SqlService, a_transaction_spans_calls_on_one_handle_and_stays_private_until_commit)
{
    // A second window loads the same file on its own connection, so it can observe what main's
    // transaction hides.
    ASSERT_TRUE(call("load", { { "db", "sqlite:service.db" } }, "other").ok);
    // Each round begins, inserts id 1, updates it and ends; the ROLLBACK round leaves nothing
    // behind, so the COMMIT round can reuse id 1.
    for (auto const* finish_with : { "ROLLBACK", "COMMIT" }) {
        ASSERT_TRUE(run("execute", "BEGIN").ok);
        ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (?, ?)", { 1, finish_with }).ok);
        ASSERT_TRUE(run("execute", "UPDATE t SET v = v || '!' WHERE id = 1").ok);
        EXPECT_EQ(run("select", "SELECT v FROM t").text, std::string(R"([{"v":")") + finish_with + R"(!"}])");
        // The other connection sees no row while main's transaction is open.
        EXPECT_EQ(run("select", "SELECT count(*) AS n FROM t", json::Json::array(), "other").text, R"([{"n":0}])");
        ASSERT_TRUE(run("execute", finish_with).ok);
    }
    EXPECT_EQ(run("select", "SELECT v FROM t", json::Json::array(), "other").text, R"([{"v":"COMMIT!"}])");
    // After COMMIT no transaction remains, and SQLite's message is passed through.
    EXPECT_EQ(run("execute", "COMMIT").error, "cannot commit - no transaction is active");
}

TEST_F(SqlService, calls_answer_later_instead_of_waiting_for_a_locked_database)
{
    ASSERT_TRUE(call("load", { { "db", "sqlite:service.db" } }, "other").ok);
    // BEGIN IMMEDIATE takes the write lock at once on main's connection.
    ASSERT_TRUE(run("execute", "BEGIN IMMEDIATE").ok);
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (1, 'first')").ok);

    // The other window's write waits for the lock on its own worker; the
    // call itself has already returned.
    auto blocked = start("execute", { { "db", "sqlite:service.db" }, { "query", "INSERT INTO t (id, v) VALUES (2, 'second')" } }, "other");
    // What stays pending is the future, not the call: no answer arrives within 200 ms.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Committing releases the lock, so the waiting insert can finish and answer.
    ASSERT_TRUE(run("execute", "COMMIT").ok);
    auto answer = finish(std::move(blocked));
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(run("select", "SELECT v FROM t ORDER BY id").text, R"([{"v":"first"},{"v":"second"}])");
}

TEST_F(SqlService, a_page_that_goes_away_mid_transaction_is_rolled_back_and_its_handles_closed)
{
    // The gone window opens a transaction and leaves it holding an uncommitted row.
    ASSERT_TRUE(call("load", { { "db", "sqlite:service.db" } }, "gone").ok);
    ASSERT_TRUE(run("execute", "BEGIN", json::Json::array(), "gone").ok);
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (1, 'half done')", json::Json::array(), "gone").ok);

    // Called directly, as the program does when a window's page goes away.
    services::sql_page_gone("gone");

    // The window's handle no longer exists.
    EXPECT_EQ(run("select", "SELECT 1", json::Json::array(), "gone").error, "database sqlite:service.db not loaded");
    // The write lock is released (within the busy timeout) and the row never lands.
    auto begun = run("execute", "BEGIN IMMEDIATE");
    ASSERT_TRUE(begun.ok) << begun.error;
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (1, 'kept')").ok);
    ASSERT_TRUE(run("execute", "COMMIT").ok);
    EXPECT_EQ(run("select", "SELECT v FROM t").text, R"([{"v":"kept"}])");
    // Another window is untouched, and the reloaded page can load again.
    ASSERT_TRUE(call("load", { { "db", "sqlite:service.db" } }, "gone").ok);
    // The count of 1 is main's committed row; the half-done insert is absent.
    EXPECT_EQ(run("select", "SELECT count(*) AS n FROM t", json::Json::array(), "gone").text, R"([{"n":1}])");
}

TEST_F(SqlService, close_ends_the_handle_and_rolls_back_what_it_left_open)
{
    ASSERT_TRUE(run("execute", "BEGIN").ok);
    ASSERT_TRUE(run("execute", "INSERT INTO t (id, v) VALUES (1, 'open')").ok);
    // Closing answers true, and the open transaction is rolled back with the handle.
    EXPECT_EQ(call("close", { { "db", "sqlite:service.db" } }).text, "true");
    EXPECT_EQ(run("select", "SELECT 1").error, "database sqlite:service.db not loaded");
    // A reload answers with the URL as a JSON string.
    EXPECT_EQ(call("load", { { "db", "sqlite:service.db" } }).text, R"("sqlite:service.db")");
    // Zero rows: the uncommitted insert was discarded.
    EXPECT_EQ(run("select", "SELECT count(*) AS n FROM t").text, R"([{"n":0}])");
}

}
}
