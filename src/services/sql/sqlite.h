#pragma once

// The one place that includes SQLite; only .cpp files of this folder include it.

#include <sqlite3.h>

#include <memory>
#include <string>

namespace korvane::sql {

struct ConnectionDeleter {
    // close_v2 rolls back an open transaction and defers the close until the
    // last statement is finalized, so no handle is ever leaked.
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using ConnectionPtr = std::unique_ptr<sqlite3, ConnectionDeleter>;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The engine's own message for the last failure on a connection.
inline std::string error_text(sqlite3* connection)
{
    if (!connection)
        return sqlite3_errstr(SQLITE_NOMEM);
    return sqlite3_errmsg(connection);
}

}
