import { defineConfig } from "vitest/config";
import SummaryReporter from "./vitest.reporter.ts";

export default defineConfig({
  test: {
    include: ["ui/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs"],
    environment: "jsdom",
    reporters: ["default", new SummaryReporter("vitest")],
    restoreMocks: true,
    unstubGlobals: true,
  },
});
