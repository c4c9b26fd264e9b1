#pragma once

#include "config/asset_table.h"
#include "config/permission_table.h"
#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {

// One window's settings. Defaults are those a window gets when its settings
// leave a key out; settings only other platforms honour are left out.
struct WindowConfig {
    std::string label = "main";
    bool create = true;
    // A path of the embedded assets, or an absolute URL.
    std::string url = "index.html";
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    // Inner size in logical pixels.
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = "Korvane";
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    // "light" or "dark"; nothing follows the system.
    std::optional<std::string> theme;
    bool shadow = true;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool use_https_scheme = false;
    // Nothing means the host's default (on in development builds).
    std::optional<bool> devtools;
    std::optional<std::string> background_color;
    bool javascript_disabled = false;
    std::optional<std::string> data_directory;
};

struct HostConfiguration {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    // None: the host adds no policy to the pages it serves.
    std::optional<std::string> content_security_policy;
    std::string frontend_folder;
    // Only development builds load from it.
    std::string dev_server_url;
    std::vector<std::string> bundle_icons;
    // Service name → its settings; only "fs" has an entry.
    std::map<std::string, json::Json, std::less<>> service_config;
};

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    // https://semver.org/#backusnaur-form-grammar-for-valid-semver-versions
    static Result<SemanticVersion> parse(std::string_view text);
};

struct PackageDetails {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string short_name;
};

struct AppContext {
    HostConfiguration config;
    PackageDetails package;
    PermissionTable permissions;
    std::unique_ptr<AssetTable> assets;
};

WindowConfig main_window_config();

// Builds the whole context from constant data and the embedded assets, or fails.
Result<AppContext> build_app_context(AssetTableDescription assets);

// The body of the context-creation thread.
Result<AppContext> context_thread_body(AssetTableDescription assets);

}
