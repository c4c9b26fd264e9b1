#pragma once

#include <cstddef>
#include <functional>

namespace korvane::tasks {

// Runs work off the calling thread. The pool grows when every worker is busy
// (up to a generous cap) and idle workers retire, so a slow network call never
// queues behind another one.
void spawn(std::function<void()> task);

// For work that sleeps or blocks (sampling windows, file reads); same pool,
// kept as its own entry point so call sites say what they do.
void spawn_blocking(std::function<void()> task);

// Waits until every task spawned so far has finished. For tests and shutdown.
void wait_idle();

// Calls work(0) … work(count - 1) on up to `width` threads of its own and
// returns when every call has returned. For blocking calls that the kernel
// serves better side by side (syncs it can group into one journal commit).
void run_side_by_side(size_t count, size_t width, std::function<void(size_t)> const& work);

}
