import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { realmSource } from "./vite.realm-source.ts";

const repoRoot = fileURLToPath(new URL(".", import.meta.url));

// The page's entry is ui/assets/index.html so that it lands as dist/index.html;
// files of ui/assets/public keep their exact paths because views and the host
// address them by name ("/splash-sun.svg", "/assets/64x64-CPsEpjPD.png").
export default defineConfig({
  root: fileURLToPath(new URL("./ui/assets", import.meta.url)),
  base: "/",
  publicDir: "public",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    // The host serves every file from its own table; a module preload
    // polyfill would only add a script the page never needs.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      // A folder's index only re-exports (scripts/check-imports.mjs checks
      // that), so importing one part of a folder through it brings in that
      // part alone, not every module the index names: the boot script stays
      // free of the views and pipelines it loads later.
      treeshake: { moduleSideEffects: [{ test: /\/ui\/.+\/index\.tsx?$/, sideEffects: false }] },
    },
  },
  // The script worker sits under /script-worker/, which the host serves with
  // the worker's own content security policy; the editor's workers stay in
  // /assets/.
  worker: {
    format: "es",
    plugins: () => [realmSource()],
    rolldownOptions: {
      output: {
        entryFileNames: (chunk) => (chunk.name === "scriptWorker" ? "script-worker/[name]-[hash].js" : "assets/[name]-[hash].js"),
        chunkFileNames: "assets/[name]-[hash].js",
      },
    },
  },
  server: {
    port: 1420,
    strictPort: true,
    fs: { allow: [repoRoot] },
  },
});
