#pragma once

#include "config/app_context.h"
#include "services/window/window_system.h"

#include <memory>

namespace korvane::host {

// The host's own command groups: window and webview (against `windows`),
// app (from the context's identity), event and path. Each host calls it
// once with its window system before the first page call.
void register_builtin_services(config::AppContext const& context, std::shared_ptr<services::window::WindowSystem> windows);

}
