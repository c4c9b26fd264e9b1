#pragma once

// SIGTERM and SIGINT end `korvane --serve`; they are taken by one wait
// instead of a handler, so any thread may be interrupted safely.
namespace korvane::host::serve {

// Blocks SIGTERM and SIGINT in the calling thread and the threads it starts.
void block_stop_signals();

// Returns once SIGTERM or SIGINT arrives; both must be blocked in every thread.
void wait_for_stop_signal();

}
