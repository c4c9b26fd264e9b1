#pragma once

#include "support/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::host::desktop {

// The file name a download may use: the last component of what the server or
// page suggested, without separators or control characters; "download" when
// nothing usable is left.
std::string safe_download_name(std::string_view suggested);

// Creates an empty file in `folder` under `name`, or "stem (1).ext",
// "stem (2).ext", … when that name is taken, and answers its path. The file
// is created exclusively, so an existing file is never chosen and two
// downloads of the same name never pick the same path.
Result<std::filesystem::path> reserve_download_path(std::filesystem::path const& folder, std::string_view name);

}
