#pragma once

#include "config/app_context.h"
#include "support/result.h"

#include <cstddef>
#include <functional>
#include <string>

namespace korvane::host {

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;

// The steps of start-up after the services are registered. Each has a
// default; tests replace one to reach a failure path.
struct StartupSteps {
    // The embedded asset table, as the build generated it.
    std::function<config::AssetTableDescription()> asset_description;
    // Runs on the context-creation thread.
    std::function<Result<config::AppContext>(config::AssetTableDescription)> build_context = config::context_thread_body;
    // Runs `body` on a new thread with the given stack size and joins it;
    // fails with the system's error text when the thread cannot start.
    std::function<Status<>(std::size_t stack_size, std::function<void()> body)> run_on_thread;
    // Creates the windows and runs the event loop; the exit code, or the host's error.
    std::function<Result<int>(config::AppContext&)> run_host;
};

// Builds the context on its own thread, installs its permission table and
// hands it to the host. Returns the process exit code: the host's, or 101
// after writing the failure to standard error.
int start_up(StartupSteps steps);

// A joined thread with a stack of `stack_size` bytes, named "context-create".
Status<> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> body);

}
