#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

inline constexpr char const* database_url = "sqlite:korvane.db";

enum class MigrationKind {
    Up,
};

// One forward step of a database schema. Once a build has applied a
// migration to a user's file, its text must never change: the SQL service
// refuses a file whose recorded digest no longer matches.
struct Migration {
    std::int64_t version = 0;
    std::string description;
    std::string sql;
    MigrationKind kind = MigrationKind::Up;
};

// The schema of korvane.db, versions 1 to 8 in ascending order.
std::vector<Migration> database_migrations();

}
