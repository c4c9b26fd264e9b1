#pragma once

namespace korvane::config {
struct AppContext;
}

namespace korvane::host::desktop {

// Creates the configured windows and runs the GTK main loop on the calling
// (main) thread. Returns the process exit code when the application quits;
// writes the failure to standard error and returns 101 when the host cannot
// be built or its loop cannot run.
int run_desktop(config::AppContext& context);

}
