import { existsSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { build, type Plugin } from "vite";

const SUFFIX = "?realm-source";

/**
 * `import source from "./entry.ts?realm-source"` gives the entry's whole
 * module graph bundled into one classic script, as text: code that runs
 * inside a script realm, which has no module loader of its own.
 */
export function realmSource(): Plugin {
  return {
    name: "korvane-realm-source",
    enforce: "pre",
    resolveId(id, importer) {
      if (!id.endsWith(SUFFIX)) return null;
      const file = resolve(importer ? dirname(importer) : process.cwd(), id.slice(0, -SUFFIX.length));
      return (existsSync(file) ? file : `${file}.ts`) + SUFFIX;
    },
    async load(id) {
      if (!id.endsWith(SUFFIX)) return null;
      const entry = id.slice(0, -SUFFIX.length);
      const output = await build({
        configFile: false,
        logLevel: "warn",
        // Realm code may itself hold parts it compiles only when first used.
        plugins: [realmSource()],
        build: {
          write: false,
          minify: true,
          target: "es2020",
          lib: { entry, formats: ["iife"], name: "korvaneRealm", fileName: () => "realm.js" },
          rolldownOptions: { output: { inlineDynamicImports: true } },
        },
      });
      const chunks = (Array.isArray(output) ? output : [output]).flatMap((result) => ("output" in result ? result.output : []));
      const chunk = chunks.find((item) => item.type === "chunk");
      if (!chunk || chunk.type !== "chunk") throw new Error(`No script was built from ${entry}`);
      for (const module of chunk.moduleIds) if (!module.startsWith("\0")) this.addWatchFile(module);
      return `export default ${JSON.stringify(chunk.code)};`;
    },
  };
}
