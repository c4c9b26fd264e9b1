/*
 * Drives the running program through its page-facing command bridge (ServeProcess and invoke) to
 * check that SQL statements and database URLs able to reach a file other than the one configured
 * database are refused. The fixture prepares two empty scratch folders and starts the server with
 * one of them as its working folder. Each test sends load, execute and select calls for a single
 * database name. It then checks that neither scratch folder gained a file and that the
 * configuration folder holds only the database file and its write-ahead-log companions.
 */
#include "fixtures/serve_process.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace korvane {
namespace {

using namespace korvane::testing;

// Collects the bare file names directly inside folder, without recursing. A set makes the
// comparison ignore directory order. directory_iterator throws for a folder that does not exist,
// so a caller must check existence first where the folder may be absent.
std::set<std::string> entries(std::filesystem::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The program as the page reaches it, started in a working folder of its own
// so that a relative name that got through would land where the test looks.
class SqlHardening : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both scratch folders sit under the parent of HOME, outside the configuration folder but
        // inside the test's own area. This needs HOME and XDG_CONFIG_HOME to be set.
        auto root = std::filesystem::path(std::getenv("HOME")).parent_path();
        m_work = root / "work";
        m_elsewhere = root / "elsewhere";
        std::filesystem::create_directories(m_work);
        std::filesystem::create_directories(m_elsewhere);
        // The test looks for the database in the application's own subfolder of XDG_CONFIG_HOME.
        m_config = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "com.korvane.app";
        // Created last, once both folders exist, so that m_work already exists when the server is
        // given it as its working folder.
        m_server = std::make_unique<ServeProcess>(m_work);
    }

    // Wraps a plugin:sql command name and its arguments in the bridge's request shape and returns
    // the answer, which carries ok plus either value or error.
    Json call(std::string const& command, Json args) { return invoke(*m_server, { { "cmd", "plugin:sql|" + command }, { "args", std::move(args) } }); }
    // Every query targets the one database with an empty values array, so any placeholder in a
    // query would be a count mismatch.
    Json run(std::string const& command, std::string const& query) { return call(command, { { "db", "sqlite:korvane.db" }, { "query", query }, { "values", Json::array() } }); }

    // Nothing but the one database file (and its journal) anywhere.
    void expect_no_other_file()
    {
        // Both scratch folders must stay empty: a relative ATTACH or VACUUM INTO target would land
        // in m_work, and an absolute one in m_elsewhere.
        EXPECT_EQ(entries(m_work), std::set<std::string> {});
        EXPECT_EQ(entries(m_elsewhere), std::set<std::string> {});
        // The configuration folder may never have been created, for example when every load in the
        // test was refused.
        if (!std::filesystem::exists(m_config))
            return;
        // Only the main file and the WAL and shared-memory files may appear there. A rollback
        // journal or any other name fails, and that name is printed.
        for (auto const& name : entries(m_config))
            EXPECT_TRUE(name == "korvane.db" || name == "korvane.db-wal" || name == "korvane.db-shm") << name;
    }

    // m_work is the server's working folder, m_elsewhere the target for absolute paths, and
    // m_config the folder where the database file itself lives.
    std::filesystem::path m_work;
    std::filesystem::path m_elsewhere;
    std::filesystem::path m_config;
    // Owned by the fixture, so the server lives for one test and is torn down with it.
    std::unique_ptr<ServeProcess> m_server;
};

// Loads the database and stores a row first, so later checks can show that refusals leave both the
// data and the handle usable.
TEST_F(SqlHardening, statements_that_would_reach_another_file_are_refused_and_create_nothing)
{
    // A successful load answers with the URL it accepted.
    ASSERT_EQ(call("load", { { "db", "sqlite:korvane.db" } }), (Json { { "ok", true }, { "value", "sqlite:korvane.db" } }));
    ASSERT_EQ(run("execute", "CREATE TABLE kept (v); INSERT INTO kept VALUES ('row')")["ok"], true);
    // An absolute path inside a watched folder; the relative names in the cases would resolve
    // against the working folder.
    auto const outside = (m_elsewhere / "copy.db").string();
    struct Case {
        char const* command;
        std::string query;
        char const* error;
    };
    // Each refusal text is expected exactly: one for the ATTACH and DETACH forms, another for
    // VACUUM INTO. The cases cover an in-memory name, an empty name, select as well as execute, a
    // second statement after a comment, lower-case keywords and a file: URI. Refusal therefore
    // cannot hinge on the first statement or on keyword case.
    Case const cases[] = {
        { "execute", "ATTACH DATABASE '" + outside + "' AS y", "not authorized" },
        { "execute", "ATTACH DATABASE 'relative.db' AS y", "not authorized" },
        { "execute", "ATTACH ':memory:' AS m", "not authorized" },
        { "execute", "ATTACH '' AS anonymous", "not authorized" },
        { "select", "ATTACH DATABASE '" + outside + "' AS y", "not authorized" },
        { "execute", "DETACH DATABASE temp", "not authorized" },
        { "execute", "VACUUM INTO '" + outside + "'", "authorization denied" },
        { "execute", "VACUUM main INTO 'relative.db'", "authorization denied" },
        { "execute", "SELECT 1; /* tidy up */ vacuum into '" + outside + "'", "authorization denied" },
        { "execute", "VACUUM INTO 'file:" + outside + "?mode=rwc'", "authorization denied" },
        // A plain VACUUM rewrites the database in place and still works.
        { "execute", "VACUUM", nullptr },
        { "execute", "-- nightly\n vacuum main;", nullptr },
    };
    // A null error marks a case that must succeed; on failure its whole answer is printed.
    for (auto const& row : cases) {
        auto answer = run(row.command, row.query);
        if (row.error)
            EXPECT_EQ(answer, (Json { { "ok", false }, { "error", row.error } })) << row.query;
        else
            EXPECT_EQ(answer["ok"], true) << row.query << ": " << answer.dump();
    }
    // A refusal leaves the handle working, and after a VACUUM ATTACH is as refused as before.
    EXPECT_EQ(run("select", "SELECT v FROM kept"), (Json { { "ok", true }, { "value", Json::array({ { { "v", "row" } } }) } }));
    EXPECT_EQ(run("execute", "ATTACH '' AS anonymous"), (Json { { "ok", false }, { "error", "not authorized" } }));
    // Runs last so every statement above, including both plain VACUUMs, has had its chance to
    // create a file.
    expect_no_other_file();
}

// SQLite would read each of these names as an in-memory database or as a URI filename with query
// parameters. Each is refused with the same text as a name that leaves the configuration folder.
TEST_F(SqlHardening, names_sqlite_would_read_as_memory_or_a_uri_are_refused_and_create_nothing)
{
    for (std::string const url : { "sqlite::memory:", "sqlite:file:probe.db?mode=ro", "sqlite:file:probe.db", "sqlite:probe.db?mode=rwc", "sqlite:file::memory:?cache=shared" }) {
        EXPECT_EQ(call("load", { { "db", url } }), (Json { { "ok", false }, { "error", "Database URL \"" + url + "\" is refused: the database must be a plain file name in the application's configuration folder" } })) << url;
    }
    // Every load above was refused, so this also covers a configuration folder that was never
    // created.
    expect_no_other_file();
}

}
}
