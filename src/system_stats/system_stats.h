#pragma once

#include "support/json/json.h"

#include <cstdint>
#include <optional>

namespace korvane::system_stats {

struct SystemStats {
    std::optional<double> cpu_percent;
    std::optional<double> memory_mb;
    std::uint64_t uptime_secs = 0;
    std::uint32_t pid = 0;
};

// Samples the process over an 80 ms window. Blocks the calling thread for
// that window; concurrent calls do not wait for each other.
SystemStats get_system_stats();

json::OrderedJson to_json(SystemStats const& stats);

}
