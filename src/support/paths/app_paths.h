#pragma once

#include <filesystem>

namespace korvane::paths {

inline constexpr char const* app_identifier = "com.korvane.app";

// $XDG_CONFIG_HOME/com.korvane.app (korvane.db lives here).
std::filesystem::path config_directory();
// $XDG_DATA_HOME/com.korvane.app (web-view storage).
std::filesystem::path data_directory();
// $XDG_CACHE_HOME/com.korvane.app
std::filesystem::path cache_directory();
// $XDG_STATE_HOME/com.korvane.app
std::filesystem::path state_directory();

}
