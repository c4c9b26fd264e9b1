/// <reference types="node" />
// Real Node.js back ends with the routes their framework serves, scanned
// through the scan driver over the disk: recall and precision of method and
// full path are printed per project and must reach 95 %.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { languageRegistry, readPackageJson } from "../core";
import { diskScanFs } from "../core/testing";
import { registerDefaultLanguages, scanProject } from "../scan";

const CORPUS = join(import.meta.dirname, "../../../../shared/testdata/scan-corpus");
const GOAL = 0.95;

/** `:name`, `:name*` and `{name}` all become `{name}`; a trailing slash is dropped, as the frameworks match both. */
export function comparablePath(path: string): string {
  const braced = path.replace(/:([A-Za-z_][A-Za-z0-9_]*)\*?/g, "{$1}");
  return braced.length > 1 ? braced.replace(/\/+$/, "") || "/" : braced;
}

/** Truth lines are `METHOD PATH`; ANY stands for a handler that takes every method. */
export function readTruth(text: string): Set<string> {
  return new Set(
    text
      .split("\n")
      .map((line) => line.trim())
      .filter((line) => line !== "" && !line.startsWith("#"))
      .map((line) => {
        const [method, path] = line.split(/\s+/);
        return `${method} ${comparablePath(path)}`;
      }),
  );
}

export function score(truth: ReadonlySet<string>, found: ReadonlySet<string>) {
  const served = (route: string) => truth.has(route) || truth.has(`ANY ${route.slice(route.indexOf(" ") + 1)}`);
  const foundPaths = new Set([...found].map((route) => route.slice(route.indexOf(" ") + 1)));
  const isFound = (route: string) => (route.startsWith("ANY ") ? foundPaths.has(route.slice(4)) : found.has(route));
  const missing = [...truth].filter((route) => !isFound(route));
  const wrong = [...found].filter((route) => !served(route));
  return {
    recall: truth.size === 0 ? 1 : (truth.size - missing.length) / truth.size,
    precision: found.size === 0 ? 0 : (found.size - wrong.length) / found.size,
    missing,
    wrong,
  };
}

async function nodeProjects(): Promise<string[]> {
  if (!existsSync(CORPUS)) return [];
  registerDefaultLanguages();
  const fs = diskScanFs();
  const projects: string[] = [];
  for (const name of readdirSync(CORPUS).sort()) {
    const tree = join(CORPUS, name, "tree");
    if (!existsSync(tree)) continue;
    const language = await languageRegistry.detectLanguage({ projectPath: tree, fs, packageJson: await readPackageJson(fs, tree) });
    if (language?.id === "node") projects.push(name);
  }
  return projects;
}

const projects = await nodeProjects();

describe.skipIf(projects.length === 0)("the Node.js projects of the scan corpus", () => {
  it.each(projects)("%s: the scan finds the routes the framework serves", async (name) => {
    const tree = join(CORPUS, name, "tree");
    const truth = readTruth(readFileSync(join(CORPUS, name, "truth.txt"), "utf8"));
    const result = await scanProject(diskScanFs(), { projectPath: tree });
    const found = new Set(result.endpoints.map((endpoint) => `${endpoint.method} ${comparablePath(endpoint.path)}`));
    const { recall, precision, missing, wrong } = score(truth, found);
    const percent = (value: number) => `${(value * 100).toFixed(1)} %`;
    console.log(
      `${name}: recall ${percent(recall)}, precision ${percent(precision)} (${truth.size} true, ${found.size} found, ${result.durationMs} ms)` +
        (missing.length > 0 ? `\n  missing: ${missing.join(", ")}` : "") +
        (wrong.length > 0 ? `\n  not served: ${wrong.join(", ")}` : ""),
    );
    expect(recall).toBeGreaterThanOrEqual(GOAL);
    expect(precision).toBeGreaterThanOrEqual(GOAL);
  });
});
