#!/usr/bin/env bash
# Runs every benchmark once; each prints its own figures and ratio.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target korvane execute_request_bench sql_bench bridge_bench >/dev/null
echo "== execute_request"; bash bench/execute_request.sh
echo "== sql";             python3 bench/sql_bench.py --build build
echo "== bridge";          python3 bench/bridge.py --build build
echo "== ui-data";         node bench/ui-data.mjs
echo "== project";         node bench/project.mjs
echo "== resolution";      node bench/resolution-substitution.mjs; npx vitest bench --run --config bench/resolution-cookies.config.ts
echo "== send";            node bench/send.mjs
echo "== startup";         python3 bench/startup.py --build build --runs 3
echo "== desktop-input";   python3 bench/desktop-input.py --build build --rounds 2
echo "== boot";            node bench/boot.mjs
echo "== tree";            node bench/tree.mjs
echo "== response";        node bench/response.mjs
echo "== loadtest";        node bench/loadtest.mjs
echo "== loadtest-page";   node bench/loadtest-page.mjs
echo "== exchange";        node bench/exchange.mjs
echo "== memory bounds";   python3 bench/memory_bounds.py
for extra in bench/*.bench.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra" .bench.sh)"; bash "$extra"
done
