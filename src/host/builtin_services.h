#pragma once

#include "config/app_context.h"
#include "services/window/window_system.h"

#include <memory>

namespace korvane::host {

// The host's own command groups: window and webview (against `windows`),
// app (from the context's identity), event and path. Start-up calls it once,
// with the window system of the host that runs, before the first page call.
void register_builtin_services(config::AppContext const& context, std::shared_ptr<services::window::WindowSystem> windows);

}
