#pragma once

#include "support/result.h"

#include <filesystem>
#include <string_view>

namespace korvane::sql {

// "sqlite:NAME" names the file NAME in the application's configuration
// folder. Only plain file names are accepted, so a page cannot point the
// service at a file elsewhere on the disk.
Result<std::filesystem::path> database_path(std::string_view url);

}
