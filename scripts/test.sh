#!/usr/bin/env bash
# Runs every test suite; each runner prints its own summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
exit $status
