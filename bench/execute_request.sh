#!/usr/bin/env bash
# Builds and runs the execute_request benchmark: N sequential requests (first
# argument, default 2000) through the dispatcher and with a bare libcurl loop,
# then the peak RSS of one 50 MiB response.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KORVANE_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target execute_request_bench >/dev/null
"$build/bench/execute_request_bench" "${1:-2000}"
