/*
 * Tests the schema migration list and how the in-process SQL service applies it on a database's
 * first load. Each test registers a migration list for one database URL with register_sql_service.
 * It then sends load, select, execute and close through the command registry as the bridge would,
 * waiting on a promise for the single reply. Database files live in the application's
 * configuration folder under plain names. The tests cover the schema a new file receives, upgrades
 * from an earlier version, refusal of files whose migration records do not match the list,
 * rollback of a failing migration, and concurrent first loads.
 */
#include "calls/service_registry.h"
#include "services/sql/migrations.h"
#include "services/sql/sql_service.h"
#include "support/paths/app_paths.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace korvane {
namespace {

// A reply reduced to a success flag, the parsed value on success and the rejection text on
// failure.
struct Answer {
    bool ok = false;
    json::Json value;
    std::string error;
};

// Calls a registered command as the bridge does and waits for its one answer.
Answer call(std::string const& name, json::Json arguments, std::string window = "main")
{
    // A missing command comes back as a failed answer rather than a crash, so a registration
    // problem shows up as a failed expectation.
    auto const* command = services::find_command("plugin:sql|" + name);
    if (!command)
        return { false, nullptr, "plugin:sql|" + name + " is not registered" };
    // Shared ownership keeps the promise alive inside the reply callback, even if the service
    // answers on another thread after this function has already timed out and returned.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation invocation;
    invocation.command = "plugin:sql|" + name;
    invocation.arguments = std::move(arguments);
    // The window label scopes handles: loads and queries under different labels use separate
    // connections, and a handle loaded under one label is unknown to another.
    invocation.window_label = std::move(window);
    invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
    (*command)(std::move(invocation));
    // The wait is bounded so that a service which never replies fails the test instead of hanging
    // it.
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return { false, nullptr, "no answer within 60 s" };
    auto reply = future.get();
    // A rejection's JSON is a bare string holding the message, hence get<std::string> below.
    auto value = json::Json::parse(reply.json_text);
    if (reply.is_resolve())
        return { true, value, {} };
    return { false, nullptr, value.get<std::string>() };
}

// url_of("a.db") gives "sqlite:a.db", and file_of("a.db") gives the same name inside the
// configuration folder, where the service keeps plain names.
std::string url_of(std::string const& name) { return "sqlite:" + name; }
std::filesystem::path file_of(std::string const& name) { return paths::config_directory() / name; }

Answer load(std::string const& name, std::string window = "main") { return call("load", { { "db", url_of(name) } }, std::move(window)); }

// A rejected select fails the current test through EXPECT_TRUE but still returns, and the value it
// returns is then null.
json::Json select(std::string const& name, std::string const& query, json::Json values = json::Json::array(), std::string window = "main")
{
    auto answer = call("select", { { "db", url_of(name) }, { "query", query }, { "values", values } }, std::move(window));
    EXPECT_TRUE(answer.ok) << query << ": " << answer.error;
    return answer.value;
}

// Returns the whole Answer instead of asserting, so callers can check the rejection text.
Answer execute(std::string const& name, std::string const& query, json::Json values = json::Json::array(), std::string window = "main")
{
    return call("execute", { { "db", url_of(name) }, { "query", query }, { "values", values } }, std::move(window));
}

// Sent with no db, this closes the window's handles; the tests rely on it answering ok even when
// nothing is open.
void close_all(std::string window = "main") { ASSERT_TRUE(call("close", json::Json::object(), std::move(window)).ok); }

std::vector<std::string> names_of(json::Json const& rows, char const* column = "name")
{
    std::vector<std::string> names;
    for (auto const& row : rows)
        names.push_back(row[column].get<std::string>());
    return names;
}

// Reads the whole file as raw bytes so a refused load can be shown to have left it unchanged, byte
// for byte.
std::string bytes_of(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// Keeps only the first count entries of the full list to build a file that stops at an earlier
// version; first_migrations(5), for example, gives versions 1 to 5.
std::vector<Migration> first_migrations(std::size_t count)
{
    auto list = database_migrations();
    list.resize(count);
    return list;
}

// A file that received the whole list through the service, closed so that
// its write-ahead log has been folded into it.
void make_migrated_file(std::string const& name)
{
    // Uses its own window label, so closing it touches no handle that the calling test opens
    // later.
    services::register_sql_service(database_migrations(), url_of(name));
    ASSERT_TRUE(load(name, "setup").ok);
    close_all("setup");
}

// A change to a migration's text changes its checksum (see the tampering test). These checks
// therefore pin the exact bytes, including line ends and leading comments, and require each
// version to equal its position plus one.
TEST(SqlMigrations, the_list_has_eight_crlf_texts_with_their_guards_and_comments)
{
    auto list = database_migrations();
    std::vector<std::string> descriptions;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto const& migration = list[i];
        descriptions.push_back(migration.description);
        EXPECT_EQ(migration.version, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(migration.kind, MigrationKind::Up);
        EXPECT_TRUE(migration.sql.ends_with(";\r\n")) << migration.description;
        // Walks every LF and requires a CR just before it; the at > 0 test also rules out an LF as
        // the first character.
        for (std::size_t at = migration.sql.find('\n'); at != std::string::npos; at = migration.sql.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && migration.sql[at - 1] == '\r') << migration.description << " has a bare LF";
        // A guarded statement reads CREATE TABLE IF NOT EXISTS cookies or DROP INDEX IF EXISTS
        // idx..., so finding the bare phrase anywhere means an unguarded create or drop.
        for (auto const* unguarded : { "CREATE TABLE cookies", "CREATE INDEX idx", "CREATE UNIQUE INDEX idx", "DROP INDEX idx" })
            EXPECT_EQ(migration.sql.find(unguarded), std::string::npos) << migration.description;
    }
    EXPECT_EQ(descriptions, (std::vector<std::string> { "init", "environments", "request_scripts", "git_native_collections", "cookies", "workspace_scope_history_cookies", "request_tags", "folder_settings" }));
    // The comment lines that open migrations 4, 6 and 7 (list positions 3, 5 and 6) are part of
    // the stored text and are checked byte for byte; migration 8 only has to open with a comment.
    EXPECT_TRUE(list[3].sql.starts_with("-- Git-native / filesystem-linked collections (cache + index; disk is source of truth)\r\n"));
    EXPECT_TRUE(list[5].sql.starts_with("-- Scope history and cookies per workspace (backfill to default-workspace)\r\n"));
    // Migration 6 drops the old cookie index by name before building the workspace-scoped one.
    EXPECT_NE(list[5].sql.find("\r\n-- Rebuild cookies unique index to include workspace_id\r\nDROP INDEX IF EXISTS idx_cookies_domain_name_path;\r\n"), std::string::npos);
    EXPECT_TRUE(list[6].sql.starts_with("-- Lightweight tags for collection runner include/exclude filters\r\n"));
    EXPECT_TRUE(list[7].sql.starts_with("-- "));
}

// Starts with no configuration folder at all, so this load must create the folder and the file and
// apply all eight migrations.
TEST(SqlMigrations, a_new_korvane_db_gets_the_seven_tables_six_indexes_and_column_defaults)
{
    services::register_sql_service(database_migrations(), database_url);
    // This requires that nothing earlier in the process created the configuration folder.
    ASSERT_FALSE(std::filesystem::exists(paths::config_directory()));
    auto loaded = call("load", { { "db", database_url } });
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.value, database_url);
    ASSERT_TRUE(std::filesystem::is_regular_file(file_of("korvane.db")));

    // Internal sqlite_ tables and the _migrations bookkeeping table are excluded so only the
    // schema's own tables are compared.
    auto tables = select("korvane.db", "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name <> '_migrations' ORDER BY name");
    EXPECT_EQ(names_of(tables), (std::vector<std::string> { "collections", "cookies", "environments", "history", "requests", "settings", "workspaces" }));
    // The condition sql IS NOT NULL skips the automatic indexes SQLite makes for PRIMARY KEY and
    // UNIQUE constraints, leaving only indexes created explicitly.
    auto indexes = select("korvane.db", "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    EXPECT_EQ(names_of(indexes), (std::vector<std::string> { "idx_collections_source_path", "idx_cookies_domain", "idx_cookies_workspace", "idx_cookies_workspace_domain_name_path", "idx_environments_scope", "idx_history_workspace" }));
    // The source-path index is partial: it covers only rows that have a path.
    EXPECT_EQ(select("korvane.db", "SELECT sql FROM sqlite_master WHERE name = 'idx_collections_source_path'")[0]["sql"].get<std::string>().find("WHERE source_path IS NOT NULL") != std::string::npos, true);
    EXPECT_EQ(select("korvane.db", "SELECT \"unique\" AS u FROM pragma_index_list('cookies') WHERE name = 'idx_cookies_workspace_domain_name_path'")[0]["u"], 1);

    // Columns in stored order: later migrations append theirs.
    struct Table {
        char const* name;
        std::vector<std::string> columns;
    };
    Table const expected[] = {
        { "workspaces", { "id", "name", "created_at" } },
        { "collections", { "id", "workspace_id", "parent_id", "name", "sort_order", "created_at", "updated_at", "source_kind", "source_path", "sync_status", "last_synced_at", "description", "headers_json", "variables_json", "post_response_vars_json", "auth_type", "auth_json", "scripts_json", "presets_json" } },
        { "requests", { "id", "collection_id", "name", "method", "url", "headers_json", "params_json", "body_type", "body_json", "auth_type", "auth_json", "is_favorite", "sort_order", "created_at", "updated_at", "scripts_json", "tags_json" } },
        { "history", { "id", "request_id", "method", "url", "status_code", "duration_ms", "response_size", "request_snapshot_json", "response_snapshot_json", "created_at", "workspace_id" } },
        { "settings", { "key", "value_json" } },
        { "environments", { "id", "workspace_id", "collection_id", "name", "variables_json", "sort_order", "created_at", "updated_at" } },
        { "cookies", { "id", "domain", "name", "value", "path", "expires", "secure", "http_only", "same_site", "created_at", "updated_at", "workspace_id" } },
    };
    for (auto const& table : expected)
        EXPECT_EQ(names_of(select("korvane.db", "SELECT name FROM pragma_table_info(?)", { table.name })), table.columns) << table.name;

    // WAL mode is stored in the file. foreign_keys is a per-connection setting in SQLite, so the
    // value 1 shows it is switched on for the connection the service opened.
    EXPECT_EQ(select("korvane.db", "PRAGMA journal_mode")[0]["journal_mode"], "wal");
    EXPECT_EQ(select("korvane.db", "PRAGMA foreign_keys")[0]["foreign_keys"], 1);
    // One successful record per migration, eight in all.
    EXPECT_EQ(select("korvane.db", "SELECT count(*) AS n FROM _migrations WHERE success = 1")[0]["n"], 8);

    ASSERT_TRUE(execute("korvane.db", "INSERT INTO workspaces (id, name, created_at) VALUES (?, ?, ?)", { "default-workspace", "Personal", 1 }).ok);
    // Every column after updated_at is left unset, so the row read back shows the defaults the
    // migrations declare.
    ASSERT_TRUE(execute("korvane.db", "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES (?, ?, NULL, ?, 0, 1, 1)", { "col_1", "default-workspace", "API" }).ok);
    auto row = select("korvane.db", "SELECT source_kind, source_path, description, headers_json, variables_json, post_response_vars_json, auth_type, auth_json, scripts_json, presets_json FROM collections")[0];
    // Keys come out sorted in this dump, not in select order, so the expected text is sorted too.
    EXPECT_EQ(row.dump(), R"({"auth_json":"{\"type\":\"none\"}","auth_type":"none","description":"","headers_json":"[]","post_response_vars_json":"[]","presets_json":"{}","scripts_json":"{\"preRequest\":\"\",\"postResponse\":\"\",\"tests\":\"\"}","source_kind":"sqlite","source_path":null,"variables_json":"[]"})");
    close_all();
}

TEST(SqlMigrations, foreign_keys_cascade_collection_environments_and_protect_workspaces)
{
    // The file is migrated under its own window and reopened under main, so the constraints are
    // checked on a fresh connection.
    make_migrated_file("fk.db");
    ASSERT_TRUE(load("fk.db").ok);
    for (auto const& statement : {
             "INSERT INTO workspaces (id, name, created_at) VALUES ('ws', 'Personal', 1)",
             "INSERT INTO collections (id, workspace_id, name, created_at, updated_at) VALUES ('col', 'ws', 'API', 1, 1)",
             "INSERT INTO environments (id, workspace_id, collection_id, name, created_at, updated_at) VALUES ('env_col', 'ws', 'col', 'Local', 1, 1)",
             "INSERT INTO environments (id, workspace_id, collection_id, name, created_at, updated_at) VALUES ('env_global', 'ws', NULL, 'Global', 1, 1)",
         })
        ASSERT_TRUE(execute("fk.db", statement).ok) << statement;

    // A workspace that still has a collection pointing at it cannot be deleted.
    auto refused = execute("fk.db", "DELETE FROM workspaces WHERE id = ?", { "ws" });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "FOREIGN KEY constraint failed");

    // A collection naming a workspace that does not exist is refused the same way.
    auto dangling = execute("fk.db", "INSERT INTO collections (id, workspace_id, name, created_at, updated_at) VALUES ('c2', 'nope', 'X', 1, 1)");
    EXPECT_EQ(dangling.error, "FOREIGN KEY constraint failed");

    // Deleting the collection cascades to the environment tied to it; the global environment,
    // whose collection_id is NULL, is left alone.
    auto removed = execute("fk.db", "DELETE FROM collections WHERE id = ?", { "col" });
    ASSERT_TRUE(removed.ok) << removed.error;
    EXPECT_EQ(names_of(select("fk.db", "SELECT id FROM environments"), "id"), std::vector<std::string> { "env_global" });

    // With its collections gone, the environments still hold the workspace.
    EXPECT_EQ(execute("fk.db", "DELETE FROM workspaces WHERE id = 'ws'").error, "FOREIGN KEY constraint failed");
    // Only once the environments are gone can the workspace be deleted.
    ASSERT_TRUE(execute("fk.db", "DELETE FROM environments").ok);
    EXPECT_TRUE(execute("fk.db", "DELETE FROM workspaces WHERE id = 'ws'").ok);
    close_all();
}

TEST(SqlMigrations, a_file_at_version_five_moves_its_rows_to_the_default_workspace_and_scopes_cookies)
{
    // Builds a file at version 5 under the window old, then upgrades a copy with the full list.
    // Migrations 6 to 8 thus run over rows that already exist.
    services::register_sql_service(first_migrations(5), url_of("five.db"));
    ASSERT_TRUE(load("five.db", "old").ok);
    // These inserts give no workspace, which leaves the upgrade something to backfill.
    for (auto const& statement : {
             "INSERT INTO cookies (id, domain, name, value, path, created_at, updated_at) VALUES ('k1', 'example.test', 'sid', 'a', '/', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')",
             "INSERT INTO cookies (id, domain, name, value, path, created_at, updated_at) VALUES ('k2', 'example.test', 'theme', 'dark', '/', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')",
             "INSERT INTO history (id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at) VALUES ('h1', 'GET', 'http://example.test/', 200, 5, 10, '{}', '{}', 1)",
         })
        ASSERT_TRUE(execute("five.db", statement, json::Json::array(), "old").ok) << statement;
    // Under version 5 the cookie is unique per domain, name and path alone.
    EXPECT_EQ(execute("five.db", "INSERT INTO cookies (id, domain, name, value, path, created_at, updated_at) VALUES ('k3', 'example.test', 'sid', 'b', '/', 'x', 'x')", json::Json::array(), "old").error,
        "UNIQUE constraint failed: cookies.domain, cookies.name, cookies.path");
    // Closed before copying so the copy holds the complete contents in its main file.
    close_all("old");

    // The copy gets a URL of its own, and with it a registration carrying the full list.
    std::filesystem::copy_file(file_of("five.db"), file_of("five-upgraded.db"));
    services::register_sql_service(database_migrations(), url_of("five-upgraded.db"));
    auto loaded = load("five-upgraded.db");
    ASSERT_TRUE(loaded.ok) << loaded.error;

    auto versions = select("five-upgraded.db", "SELECT version FROM _migrations ORDER BY version");
    EXPECT_EQ(versions.size(), 8u);
    // The backfill assigned every existing cookie and history row to default-workspace.
    EXPECT_EQ(select("five-upgraded.db", "SELECT id, workspace_id FROM cookies ORDER BY id").dump(), R"([{"id":"k1","workspace_id":"default-workspace"},{"id":"k2","workspace_id":"default-workspace"}])");
    EXPECT_EQ(select("five-upgraded.db", "SELECT id, workspace_id FROM history").dump(), R"([{"id":"h1","workspace_id":"default-workspace"}])");
    // The old three-column unique index no longer exists after the rebuild.
    EXPECT_TRUE(select("five-upgraded.db", "SELECT name FROM sqlite_master WHERE name = 'idx_cookies_domain_name_path'").empty());

    // The same domain, name and path as k1 is now allowed in another workspace.
    auto second = execute("five-upgraded.db", "INSERT INTO cookies (id, domain, name, value, path, created_at, updated_at, workspace_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        { "k3", "example.test", "sid", "b", "/", "x", "x", "ws-2" });
    EXPECT_TRUE(second.ok) << second.error;
    // Within one workspace the new four-column index still refuses a duplicate; the message lists
    // workspace_id first, matching the index's column order.
    EXPECT_EQ(execute("five-upgraded.db", "INSERT INTO cookies (id, domain, name, value, path, created_at, updated_at, workspace_id) VALUES ('k4', 'example.test', 'sid', 'c', '/', 'x', 'x', 'ws-2')").error,
        "UNIQUE constraint failed: cookies.workspace_id, cookies.domain, cookies.name, cookies.path");
    close_all();
}

TEST(SqlMigrations, a_file_whose_records_do_not_match_the_list_is_refused_and_left_as_it_was)
{
    // Each case copies a fully migrated file, alters either its records or the list, and expects
    // three things: the load is refused with a reason naming the mismatch, the file's bytes are
    // unchanged, and no handle is made available.
    make_migrated_file("pristine.db");
    struct Case {
        char const* name;
        char const* tamper;
        bool change_list_text;
        char const* reason;
    };
    // digest.db alters a stored checksum. text.db keeps the file and edits migration 3's text in
    // the list instead. failed.db marks migration 2 as failed. unknown.db records a version 9 that
    // the list lacks. The first two give the same reason because a difference on either side of
    // the comparison is a mismatch.
    Case const cases[] = {
        { "digest.db", "UPDATE _migrations SET checksum = '00' WHERE version = 3", false, "migration 3 (request_scripts) was changed after it was applied (its checksum does not match)" },
        { "text.db", nullptr, true, "migration 3 (request_scripts) was changed after it was applied (its checksum does not match)" },
        { "failed.db", "UPDATE _migrations SET success = 0 WHERE version = 2", false, "migration 2 (environments) is recorded as failed" },
        { "unknown.db", "INSERT INTO _migrations (version, description, success, checksum, execution_time) VALUES (9, 'later', 1, 'ab', 1)", false, "migration 9 was applied to it but is not known to this version of the program" },
    };
    for (auto const& row : cases) {
        // copy_file fails when the target already exists, so each case name can be used only once
        // per process.
        std::filesystem::copy_file(file_of("pristine.db"), file_of(row.name));
        if (row.tamper) {
            // No list is registered for this URL yet, so this load only opens the file.
            ASSERT_TRUE(load(row.name, "tamper").ok);
            // The tampering runs and is closed under its own window before any list is registered
            // for the name.
            ASSERT_TRUE(execute(row.name, row.tamper, json::Json::array(), "tamper").ok) << row.name;
            close_all("tamper");
        }
        auto list = database_migrations();
        if (row.change_list_text)
            list[2].sql.insert(0, "-- edited\r\n");
        services::register_sql_service(std::move(list), url_of(row.name));

        // A snapshot taken before the load, so any write at all, even to the file header, would
        // show.
        auto before = bytes_of(file_of(row.name));
        auto loaded = load(row.name);
        EXPECT_FALSE(loaded.ok) << row.name;
        EXPECT_EQ(loaded.error, "Database sqlite:" + std::string(row.name) + " was not loaded: " + row.reason);
        EXPECT_EQ(bytes_of(file_of(row.name)), before) << row.name;
        // The refused load left no handle behind, so queries get the not-loaded error.
        EXPECT_EQ(execute(row.name, "SELECT 1").error, "database sqlite:" + std::string(row.name) + " not loaded");
        // It stays refused for the rest of the process.
        EXPECT_EQ(load(row.name, "another").error, loaded.error);
        EXPECT_EQ(bytes_of(file_of(row.name)), before) << row.name;
    }
}

TEST(SqlMigrations, a_file_of_garbage_bytes_is_refused_and_left_as_it_was)
{
    // The folder is created by hand because no load has created it yet.
    std::filesystem::create_directories(paths::config_directory());
    std::string garbage;
    // 8192 bytes from a fixed formula, so the expected contents are known exactly.
    for (int i = 0; i < 8192; ++i)
        garbage += static_cast<char>((i * 7919 + 13) % 251);
    {
        std::ofstream out(file_of("garbage.db"), std::ios::binary);
        out << garbage;
    }
    services::register_sql_service(database_migrations(), url_of("garbage.db"));
    auto loaded = load("garbage.db");
    EXPECT_FALSE(loaded.ok);
    // The refusal comes from SQLite when it first reads the file, prefixed with the URL.
    EXPECT_EQ(loaded.error, "Failed to open database sqlite:garbage.db: file is not a database");
    EXPECT_EQ(bytes_of(file_of("garbage.db")), garbage);
    // No journal, WAL or shared-memory file was created beside it.
    for (auto const* side : { "garbage.db-wal", "garbage.db-shm", "garbage.db-journal" })
        EXPECT_FALSE(std::filesystem::exists(file_of(side))) << side;
}

TEST(SqlMigrations, later_loads_in_the_process_apply_nothing)
{
    // After a list has been applied once for a URL, later loads in the same process do not apply
    // it again. This is shown by removing the version 8 record and an index, then seeing neither
    // restored.
    make_migrated_file("twice.db");
    ASSERT_TRUE(load("twice.db").ok);
    auto records = select("twice.db", "SELECT version, installed_on, checksum FROM _migrations ORDER BY version");
    ASSERT_EQ(records.size(), 8u);
    // Were the list used again, these two would come back.
    ASSERT_TRUE(execute("twice.db", "DELETE FROM _migrations WHERE version = 8").ok);
    ASSERT_TRUE(execute("twice.db", "DROP INDEX idx_cookies_workspace").ok);
    close_all();

    // Loads under several windows, including main a second time, with a close after each one.
    for (auto const* window : { "main", "workspace-a", "main" }) {
        ASSERT_TRUE(load("twice.db", window).ok);
        close_all(window);
    }
    ASSERT_TRUE(load("twice.db").ok);
    // The expected records are the original ones minus version 8. The rest must match exactly,
    // installed_on and checksum included, so nothing was rewritten.
    records.erase(records.end() - 1);
    EXPECT_EQ(select("twice.db", "SELECT version, installed_on, checksum FROM _migrations ORDER BY version"), records);
    EXPECT_TRUE(select("twice.db", "SELECT name FROM sqlite_master WHERE name = 'idx_cookies_workspace'").empty());
    close_all();
}

TEST(SqlMigrations, a_failing_migration_is_rolled_back_with_its_record_and_the_next_load_opens_the_file)
{
    // A file at version 2 is given the column that migration 3 adds, so migration 3's ALTER TABLE
    // fails on the upgraded copy.
    services::register_sql_service(first_migrations(2), url_of("partial.db"));
    ASSERT_TRUE(load("partial.db", "old").ok);
    // A column migration 3 is about to add, so its ALTER TABLE fails.
    ASSERT_TRUE(execute("partial.db", "ALTER TABLE requests ADD COLUMN scripts_json TEXT", json::Json::array(), "old").ok);
    close_all("old");
    std::filesystem::copy_file(file_of("partial.db"), file_of("partial-next.db"));

    services::register_sql_service(database_migrations(), url_of("partial-next.db"));
    auto loaded = load("partial-next.db");
    EXPECT_FALSE(loaded.ok);
    // The error names the migration, the URL and SQLite's message.
    EXPECT_EQ(loaded.error, "Migration 3 (request_scripts) of sqlite:partial-next.db failed: duplicate column name: scripts_json");

    // The next load succeeds, and since a retry of migration 3 would fail in the same way, it does
    // not rerun the list.
    ASSERT_TRUE(load("partial-next.db", "again").ok);
    // Only versions 1 and 2 are recorded: migration 3's record went away with its rollback.
    EXPECT_EQ(select("partial-next.db", "SELECT version FROM _migrations ORDER BY version", json::Json::array(), "again").dump(), R"([{"version":1},{"version":2}])");
    // A collections column added after migration 3 is absent, so nothing later in the list ran
    // either.
    EXPECT_TRUE(select("partial-next.db", "SELECT name FROM pragma_table_info('collections') WHERE name = 'source_kind'", json::Json::array(), "again").empty());
    close_all("again");
}

TEST(SqlMigrations, twenty_concurrent_first_loads_apply_the_list_exactly_once)
{
    // Twenty threads start the first load of one new file at the same time.
    services::register_sql_service(database_migrations(), url_of("concurrent.db"));
    std::vector<std::future<Answer>> answers;
    for (int i = 0; i < 20; ++i) {
        // Half share a window (and so one connection), half have their own.
        auto window = i % 2 ? "workspace-" + std::to_string(i) : std::string("main");
        answers.push_back(std::async(std::launch::async, [window] { return load("concurrent.db", window); }));
    }
    for (auto& answer : answers) {
        auto result = answer.get();
        EXPECT_TRUE(result.ok) << result.error;
    }
    // Exactly eight records, versions 1 to 8, so no migration was applied or recorded twice.
    EXPECT_EQ(select("concurrent.db", "SELECT count(*) AS n, min(version) AS low, max(version) AS high FROM _migrations")[0], (json::Json { { "n", 8 }, { "low", 1 }, { "high", 8 } }));
    // Both the scripts_json and tags_json columns exist on requests, so the migrations adding them
    // each ran.
    EXPECT_EQ(names_of(select("concurrent.db", "SELECT name FROM pragma_table_info('requests') WHERE name IN ('scripts_json', 'tags_json')")).size(), 2u);
    // Closes every window; main is closed ten times, and the repeated closes still answer ok.
    for (int i = 0; i < 20; ++i)
        close_all(i % 2 ? "workspace-" + std::to_string(i) : std::string("main"));
}

}
}
