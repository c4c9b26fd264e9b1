#pragma once

#include <memory>

namespace korvane::config {
struct AppContext;
}

namespace korvane::host::desktop {

class GtkWindowSystem;

// Creates the configured windows and runs the GTK main loop on the calling
// (main) thread; `windows` (the window service's system) is attached to the
// host for as long as it runs. Returns the process exit code when the
// application quits; writes the failure to standard error and returns 101
// when the host cannot be built or its loop cannot run.
int run_desktop(config::AppContext& context, std::shared_ptr<GtkWindowSystem> windows);

}
