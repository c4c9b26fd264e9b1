#pragma once

#include "config/asset_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct RunOptions {
    // `--serve`: the loopback test transport instead of the desktop windows.
    bool serve = false;
    // `--port N`; 0 picks a free port.
    std::uint16_t port = 0;
    // The files the windows load: the embedded front end unless a benchmark
    // hands in a page of its own, to measure the host without ours.
    std::function<config::AssetTableDescription()> assets;
};

// Reads `--serve` and `--port N`; every other argument is left alone.
// Fails with a message for a `--port` without a valid number.
std::optional<RunOptions> read_run_options(std::vector<std::string> const& arguments, std::string& error);

// Registers the services, builds the context on its own thread and gives
// the main thread to the host; ends the process with the host's exit code,
// or 101 after a start-up failure.
[[noreturn]] void run(RunOptions options = {});

}
