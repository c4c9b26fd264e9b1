#!/usr/bin/env bash
# Runs every test suite; each runner prints its own summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
# The page's import boundaries, its unit tests (Vitest, jsdom), then its
# browser tests against build/korvane --serve.
node scripts/check-imports.mjs || status=1
npm run --silent test || status=1
npm run --silent test:e2e || status=1
exit $status
