import { defineConfig } from "vitest/config";
import SummaryReporter from "./vitest.reporter.ts";
import { realmSource } from "./vite.realm-source.ts";

export default defineConfig({
  plugins: [realmSource()],
  test: {
    include: ["ui/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs"],
    environment: "jsdom",
    // Tests that import a view afresh (vi.resetModules) load a large module
    // graph; on a 2-core machine under load that alone can pass 5 s.
    testTimeout: 20_000,
    reporters: ["default", new SummaryReporter("vitest")],
    restoreMocks: true,
    unstubGlobals: true,
  },
});
