#include "support/paths/app_paths.h"

#include <cstdlib>

namespace korvane::paths {

namespace {

// Read the environment on every call (GLib caches it), so tests that point
// the XDG variables elsewhere see their own folders.
std::filesystem::path xdg_base(char const* variable, char const* fallback_below_home)
{
    if (auto const* value = std::getenv(variable); value && *value == '/')
        return value;
    auto const* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / fallback_below_home;
}

}

std::filesystem::path config_directory() { return xdg_base("XDG_CONFIG_HOME", ".config") / app_identifier; }

std::filesystem::path data_directory() { return xdg_base("XDG_DATA_HOME", ".local/share") / app_identifier; }

std::filesystem::path cache_directory() { return xdg_base("XDG_CACHE_HOME", ".cache") / app_identifier; }

std::filesystem::path state_directory() { return xdg_base("XDG_STATE_HOME", ".local/state") / app_identifier; }

}
