/*
 * Brings a SQLite file's schema up to a list of migrations and keeps a table, _migrations, of what
 * was applied. apply_migrations sorts the list by version and indexes it. It then has
 * check_records compare every stored record with that index before anything is written. Only after
 * that check does it switch the journal to WAL, create the record table and hand each migration to
 * apply_one. apply_one runs one migration and writes its record inside a single write transaction,
 * and it skips versions already recorded, so two processes racing on one file apply each version
 * once.
 */
#include "services/sql/migrator.h"

#include <algorithm>
#include <chrono>
#include <glib.h>
#include <map>

namespace korvane::sql {

namespace {

// Each row stands for one applied migration: installed_on defaults to the current UTC time with
// milliseconds, success is 1 in every row written here, checksum holds migration_checksum of the
// SQL and execution_time holds nanoseconds.
constexpr std::string_view create_bookkeeping = R"sql(CREATE TABLE IF NOT EXISTS _migrations (
    version INTEGER PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    success INTEGER NOT NULL,
    checksum TEXT NOT NULL,
    execution_time INTEGER NOT NULL
))sql";

// Error-message form of a migration: version 3 described as "add tags" gives "3 (add tags)".
std::string label(Migration const& migration)
{
    return std::to_string(migration.version) + " (" + migration.description + ")";
}

// A file whose records no longer match this program's list is left alone:
// applying anything on top of a schema we do not know could lose data.
Status<> check_records(Database& database, std::map<std::int64_t, Migration const*> const& by_version, std::string_view url)
{
    auto refuse = [&](std::string const& reason) {
        return Err { "Database " + std::string(url) + " was not loaded: " + reason };
    };
    // A failure of this lookup is passed on as is, without the refusal prefix.
    auto table = TRY(database.run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", json::Json::array({ bookkeeping_table }), RowHandling::Collect));
    // A file without the bookkeeping table has no records to compare, so the check passes.
    if (table.rows.empty())
        return Empty {};

    auto records = database.run("SELECT version, success, checksum FROM _migrations ORDER BY version", json::Json::array(), RowHandling::Collect);
    if (records.is_error())
        return refuse("its migration records cannot be read: " + records.error());
    // Every record must match the list; versions in the list with no record are allowed, since
    // they are the ones still to apply.
    for (auto const& record : records->rows) {
        auto const& version = record["version"];
        if (!version.is_number_integer())
            return refuse("it holds a migration record without a version number");
        auto number = version.get<std::int64_t>();
        auto found = by_version.find(number);
        if (found == by_version.end())
            return refuse("migration " + std::to_string(number) + " was applied to it but is not known to this version of the program");
        // Compared as JSON, so any value other than 1, NULL included, refuses the file.
        if (record["success"] != 1)
            return refuse("migration " + label(*found->second) + " is recorded as failed");
        auto const& checksum = record["checksum"];
        // The digest is recomputed from this program's text for that version, so a one-character
        // edit to an applied migration refuses the file.
        if (!checksum.is_string() || checksum.get<std::string>() != migration_checksum(found->second->sql))
            return refuse("migration " + label(*found->second) + " was changed after it was applied (its checksum does not match)");
    }
    return Empty {};
}

Status<> apply_one(Database& database, Migration const& migration, std::string_view url)
{
    // Every failure path rolls back first, so a migration's schema changes and its record are
    // discarded together.
    auto failed = [&](std::string const& reason) {
        database.roll_back_open_transaction();
        return Err { "Migration " + label(migration) + " of " + std::string(url) + " failed: " + reason };
    };
    // IMMEDIATE takes the write lock first, so a second process starting at
    // the same time waits here and then finds the record.
    if (auto begun = database.run("BEGIN IMMEDIATE", json::Json::array(), RowHandling::Discard); begun.is_error())
        return failed(begun.error());
    auto recorded = database.run("SELECT 1 FROM _migrations WHERE version = ?", json::Json::array({ migration.version }), RowHandling::Collect);
    if (recorded.is_error())
        return failed(recorded.error());
    // A version that is already recorded ends the transaction with no changes and counts as
    // success.
    if (!recorded->rows.empty()) {
        database.roll_back_open_transaction();
        return Empty {};
    }

    // Only the script's own run is timed, on the steady clock, so a change of wall time cannot
    // make the duration negative.
    auto started = std::chrono::steady_clock::now();
    if (auto applied = database.exec_script(migration.sql); applied.is_error())
        return failed(applied.error());
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();

    auto record = database.run("INSERT INTO _migrations (version, description, success, checksum, execution_time) VALUES (?, ?, 1, ?, ?)",
        json::Json::array({ migration.version, migration.description, migration_checksum(migration.sql), static_cast<std::int64_t>(elapsed) }),
        RowHandling::Discard);
    if (record.is_error())
        return failed(record.error());
    if (auto committed = database.run("COMMIT", json::Json::array(), RowHandling::Discard); committed.is_error())
        return failed(committed.error());
    return Empty {};
}

}

// Hashes the exact bytes of the text, so whitespace or line-ending changes alter the digest; the
// result is 64 hexadecimal characters.
std::string migration_checksum(std::string_view sql)
{
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<guchar const*>(sql.data()), static_cast<gssize>(sql.size()));
    // Copied into a std::string before the checksum object that owns the text is freed.
    std::string hex = g_checksum_get_string(checksum);
    g_checksum_free(checksum);
    return hex;
}

Result<Empty, MigrationError> apply_migrations(Database& database, std::vector<Migration> migrations, std::string_view url)
{
    // A stable sort keeps entries that share a version in their given order; by_version keeps the
    // first of them, and apply_one later skips the second once the first is recorded.
    std::stable_sort(migrations.begin(), migrations.end(), [](auto const& a, auto const& b) { return a.version < b.version; });
    // Points into the local vector, which is not resized afterwards, so the pointers stay valid
    // for the whole call.
    std::map<std::int64_t, Migration const*> by_version;
    for (auto const& migration : migrations)
        by_version.emplace(migration.version, &migration);

    auto failed = [&](MigrationError::Kind kind, std::string text) { return Err { MigrationError { kind, std::move(text) } }; };
    if (auto checked = check_records(database, by_version, url); checked.is_error())
        return failed(MigrationError::Kind::Refused, checked.release_error());
    // The first writes to the file come only after the check.
    for (auto statement : { std::string_view("PRAGMA journal_mode = WAL"), create_bookkeeping }) {
        if (auto done = database.run(statement, json::Json::array(), RowHandling::Discard); done.is_error())
            return failed(MigrationError::Kind::Failed, "Migrations of " + std::string(url) + " could not start: " + done.release_error());
    }
    // Stops at the first failure; earlier migrations stay committed and later ones are not tried.
    for (auto const& migration : migrations) {
        if (auto applied = apply_one(database, migration, url); applied.is_error())
            return failed(MigrationError::Kind::Failed, applied.release_error());
    }
    return Empty {};
}

}
