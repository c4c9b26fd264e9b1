#pragma once

#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::sql {

enum class RowHandling {
    Collect,
    Discard,
};

struct RunOutcome {
    // Rows of every statement that yielded some, each an object keyed by
    // column name in column order.
    json::OrderedJson rows = json::OrderedJson::array();
    std::int64_t rows_affected = 0;
    std::int64_t last_insert_id = 0;
};

// One SQLite connection. Used by one thread at a time (the worker of its
// connection); every failure carries the engine's message.
class Database {
public:
    // Opens (creating when missing) the file with foreign keys enforced and a
    // busy timeout, and reads its schema once so a file that is not a
    // database is refused before anything is written to it. ATTACH, DETACH
    // and VACUUM INTO fail with the engine's authorization message, so no
    // statement reaches another file; a plain VACUUM still works.
    static Result<Database> open(std::filesystem::path const& path);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Runs every statement of `sql` in order, binding `values` to their
    // placeholders in order; the number of values must match.
    Result<RunOutcome> run(std::string_view sql, json::Json const& values, RowHandling rows);
    // Runs a trusted multi-statement script without parameters (migrations).
    Status<> exec_script(std::string const& sql);

    bool in_transaction() const;
    // Rolls back an open transaction, ignoring a failure (the close that
    // follows would roll it back anyway).
    void roll_back_open_transaction();

private:
    struct Handle;
    explicit Database(std::unique_ptr<Handle>);
    std::unique_ptr<Handle> m_handle;
};

inline constexpr int busy_timeout_ms = 5000;

}
