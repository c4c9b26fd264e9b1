import { defineConfig } from "vitest/config";
import SummaryReporter from "./vitest.reporter.ts";
import { realmSource } from "./vite.realm-source.ts";

export default defineConfig({
  plugins: [realmSource()],
  test: {
    include: ["ui/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs"],
    // A page in jsdom by default. Loading jsdom costs each file seconds on a
    // loaded machine, so a test that needs no DOM says so on its first line:
    // `// @vitest-environment node`.
    environment: "jsdom",
    // Tests that import a view afresh (vi.resetModules) load a large module
    // graph; on a 2-core machine under load that alone can pass 5 s.
    testTimeout: 20_000,
    reporters: ["default", new SummaryReporter("vitest")],
    restoreMocks: true,
    unstubGlobals: true,
  },
});
