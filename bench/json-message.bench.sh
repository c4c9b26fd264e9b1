#!/usr/bin/env bash
# The host's parse of a page's message beside nlohmann::json::parse.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KORVANE_BUILD_DIR:-build}"
cmake --build "$build" --target json_message_bench >/dev/null
"$build/bench/json_message_bench" "$@"
