#pragma once

// SIGTERM and SIGINT end `korvane --serve`. A thread we do not start (the
// web engine's allocator starts one before main) may take them, so a
// handler hands them to the one wait through a pipe; our own threads block
// them so they are not interrupted.
namespace korvane::host::serve {

// Installs the handler (once) and blocks SIGTERM and SIGINT in the calling
// thread and the threads it starts.
void block_stop_signals();

// Returns once SIGTERM or SIGINT has arrived, on whichever thread took it.
void wait_for_stop_signal();

}
