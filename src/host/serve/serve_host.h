#pragma once

#include "config/app_context.h"
#include "host/serve/dialog_answers.h"
#include "host/serve/headless_window_system.h"
#include "support/result.h"

#include <cstdint>

namespace korvane::host::serve {

// `korvane --serve`: the host without a window, answering the bridge's
// invoke protocol over HTTP on 127.0.0.1:`port` (0: a free port). Prints
// {"url":"http://127.0.0.1:PORT/","token":"T"} once listening and runs until
// SIGTERM or SIGINT, then answers 0. Fails when the port cannot be opened.
// POST /ipc/test/dialog queues its answers in `dialog_answers`, the dialog
// service's front end. `windows` learns the address its pages are served at.
//
// Call block_stop_signals of stop_signals.h before any of our threads
// starts, so the signals interrupt none of them.
Result<int> run_serve(config::AppContext& context, std::uint16_t port, DialogAnswers& dialog_answers, HeadlessWindowSystem& windows);

}
