import { defineConfig } from "vitest/config";
import SummaryReporter from "./vitest.reporter.ts";

// Browser tests of the whole program: each file starts its own
// `build/korvane --serve` and its own chromium, so files may run side by side.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    setupFiles: ["e2e/support/page-errors.setup.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 2,
    // On a loaded two-core machine a browser test can lose a race it would
    // win alone; one retry keeps such a test from failing the run, and the
    // summary names every test that needed it.
    retry: 1,
    reporters: ["default", new SummaryReporter("e2e")],
  },
});
