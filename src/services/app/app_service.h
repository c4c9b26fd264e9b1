#pragma once

#include <string>

namespace korvane::services::app {

struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
};

// `plugin:app|name`, `version`, `identifier`, `framework_version`,
// `bundle_type`, `supports_multiple_windows`, `register_listener`,
// `remove_listener`.
void register_app_service(AppInfo info);

}
