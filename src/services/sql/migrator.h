#pragma once

#include "services/sql/database.h"
#include "services/sql/migrations.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::sql {

inline constexpr char const* bookkeeping_table = "_migrations";

// Hexadecimal SHA-256 of a migration's text, as recorded in the bookkeeping.
std::string migration_checksum(std::string_view sql);

struct MigrationError {
    enum class Kind {
        // The file's records do not match the list; nothing was written.
        Refused,
        // A migration's statements failed; it was rolled back with its record.
        Failed,
    };
    Kind kind;
    std::string text;
};

// Checks the file's records against the list (nothing is written when they
// do not match), then applies each missing migration in ascending version
// order, each in one transaction together with its record.
Result<Empty, MigrationError> apply_migrations(Database& database, std::vector<Migration> migrations, std::string_view url);

}
