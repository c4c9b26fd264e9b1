#pragma once

#include "support/result.h"

#include <filesystem>
#include <string_view>

namespace korvane::services::path {

// The folder a base-directory name stands for, from the XDG variables and
// user-dirs.dirs: "home", "document", "desktop", "download", "temp",
// "appConfig", "appData", … Fails with "unknown base directory: NAME" or,
// when the system has no such folder, "no NAME folder is known on this system".
Result<std::filesystem::path> resolve_base_directory(std::string_view name);

}
