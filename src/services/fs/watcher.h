#pragma once

#include "services/fs/options.h"
#include "services/fs/scope.h"
#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::services::fs {

// The host event that carries every watch report.
inline constexpr char const* watch_event_name = "fs://watch";

struct WatchRequest {
    std::vector<CheckedPath> paths;
    Recursion recursion = Recursion::No;
    // 0: each change as it happens; otherwise the changes of this many
    // milliseconds after the first one, reported together.
    std::uint64_t delay_ms = 0;
    std::string window_label;
    // The page's channel id, echoed in every report so the page can route it.
    json::Json channel;
};

// Starts watching on the watch thread; answers the watch id.
Result<std::int64_t> start_watch(WatchRequest request, std::int64_t id);
bool stop_watch(std::string const& window_label, std::int64_t id);
void stop_watches_of(std::string const& window_label);
void stop_every_watch();

}
