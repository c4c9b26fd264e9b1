#include "services/sql/database_url.h"

#include "support/paths/app_paths.h"

#include <string>

namespace korvane::sql {

Result<std::filesystem::path> database_path(std::string_view url)
{
    constexpr std::string_view scheme = "sqlite:";
    std::string quoted = "\"" + std::string(url) + "\"";
    if (!url.starts_with(scheme))
        return Err { "Unsupported database URL " + quoted + ": only sqlite: URLs are supported" };
    auto name = url.substr(scheme.size());
    if (name.empty())
        return Err { "Database URL " + quoted + " names no database file" };
    // SQLite reads ":memory:" and "file:…?…" as something other than a file
    // name, so a name holding ':' or '?' is not a plain one either.
    if (name.find_first_of(std::string_view("/:?\0", 4)) != std::string_view::npos || name.find("..") != std::string_view::npos)
        return Err { "Database URL " + quoted + " is refused: the database must be a plain file name in the application's configuration folder" };
    return paths::config_directory() / std::filesystem::path(std::string(name));
}

}
