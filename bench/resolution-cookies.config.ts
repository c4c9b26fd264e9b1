import { defineConfig } from "vitest/config";

// `npx vitest bench --run --config bench/resolution-cookies.config.ts`
export default defineConfig({
  test: {
    environment: "node",
    benchmark: { include: ["bench/resolution-cookies.bench.ts"] },
  },
});
