/*
 * Maps a base-directory name to a folder on a POSIX system. resolve_base_directory picks one
 * helper per name: home() reads HOME, xdg() reads an XDG variable and falls back to a folder under
 * home, user_dir() reads user-dirs.dirs, temp() reads TMPDIR, and executable_folder() finds the
 * running program's folder. The app* names go to the paths helpers instead. Each helper reads the
 * environment or the file at the moment it is called, so changes take effect on the next call.
 */
#include "services/path/base_directories.h"

#include "support/paths/app_paths.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace korvane::services::path {

namespace {

namespace fs = std::filesystem;

fs::path home()
{
    auto const* value = std::getenv("HOME");
    // An unset or empty HOME falls back to the root folder, so callers always get a path to append
    // to.
    return value && *value ? fs::path(value) : fs::path("/");
}

fs::path xdg(char const* variable, char const* below_home)
{
    // Only an absolute value counts; a relative or empty variable is ignored as if unset, so
    // XDG_CACHE_HOME=cache gives HOME/.cache.
    if (auto const* value = std::getenv(variable); value && *value == '/')
        return value;
    return home() / below_home;
}

// https://www.freedesktop.org/wiki/Software/xdg-user-dirs/: lines of
// XDG_DOCUMENTS_DIR="$HOME/Documents" in $XDG_CONFIG_HOME/user-dirs.dirs.
std::optional<fs::path> user_dir(std::string_view key, char const* fallback)
{
    // A missing or unreadable file leaves the stream failed, so the loop runs zero times and the
    // fallback applies.
    std::ifstream file(xdg("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        // The key must be followed directly by '=', so a longer key that shares the prefix does
        // not match, and a line with a space before '=' is skipped.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        auto value = line.substr(key.size() + 1);
        // Only one pair of surrounding quotes is stripped, so "$HOME/Music" becomes $HOME/Music.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME"))
            return home() / fs::path(value.substr(5)).relative_path();
        // Values that are neither $HOME-based nor absolute are skipped, and the search goes on to
        // later lines.
        if (value.starts_with('/'))
            return fs::path(value);
    }
    // A null fallback turns a missing entry into an empty result, which resolve_base_directory
    // reports as an unknown folder.
    if (!fallback)
        return {};
    return home() / fallback;
}

fs::path temp()
{
    // As in xdg(), TMPDIR counts only when it is absolute.
    if (auto const* value = std::getenv("TMPDIR"); value && *value == '/')
        return value;
    return "/tmp";
}

fs::path executable_folder()
{
    std::error_code error;
    auto self = fs::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, the result is the root folder rather than an error.
    return error ? fs::path("/") : self.parent_path();
}

}

Result<fs::path> resolve_base_directory(std::string_view name)
{
    // This stays empty only on the runtime branch, when XDG_RUNTIME_DIR is unset or relative;
    // every other branch assigns a path.
    std::optional<fs::path> folder;
    if (name == "home")
        folder = home();
    else if (name == "audio")
        folder = user_dir("XDG_MUSIC_DIR", "Music");
    else if (name == "cache")
        folder = xdg("XDG_CACHE_HOME", ".cache");
    else if (name == "config")
        folder = xdg("XDG_CONFIG_HOME", ".config");
    else if (name == "data" || name == "localData")
        folder = xdg("XDG_DATA_HOME", ".local/share");
    else if (name == "desktop")
        folder = user_dir("XDG_DESKTOP_DIR", "Desktop");
    else if (name == "document")
        folder = user_dir("XDG_DOCUMENTS_DIR", "Documents");
    else if (name == "download")
        folder = user_dir("XDG_DOWNLOAD_DIR", "Downloads");
    else if (name == "picture")
        folder = user_dir("XDG_PICTURES_DIR", "Pictures");
    else if (name == "public")
        folder = user_dir("XDG_PUBLICSHARE_DIR", "Public");
    else if (name == "video")
        folder = user_dir("XDG_VIDEOS_DIR", "Videos");
    else if (name == "template")
        folder = user_dir("XDG_TEMPLATES_DIR", "Templates");
    else if (name == "font")
        folder = xdg("XDG_DATA_HOME", ".local/share") / "fonts";
    else if (name == "executable")
        folder = xdg("XDG_BIN_HOME", ".local/bin");
    else if (name == "runtime") {
        // Runtime has no fallback under home, so a missing variable becomes the "no runtime
        // folder" error below.
        if (auto const* value = std::getenv("XDG_RUNTIME_DIR"); value && *value == '/')
            folder = fs::path(value);
    } else if (name == "temp")
        folder = temp();
    else if (name == "resource")
        folder = executable_folder();
    else if (name == "appConfig")
        folder = paths::config_directory();
    else if (name == "appData" || name == "appLocalData")
        folder = paths::data_directory();
    else if (name == "appCache")
        folder = paths::cache_directory();
    else if (name == "appLog")
        folder = paths::data_directory() / "logs";
    else
        return Err { "unknown base directory: " + std::string(name) };
    if (!folder)
        return Err { "no " + std::string(name) + " folder is known on this system" };
    return *folder;
}

}
