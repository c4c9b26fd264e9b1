/// <reference types="node" />
// Scans of real open-source back ends against the routes each one serves, as
// its framework lists them (Express's router stack, Flask's url_map,
// FastAPI's app.routes, Django's URL resolver and the like) or a careful
// reading gives them: every project of the shared scan corpus, read from
// disk through the whole scan. Recall and precision of method and full path
// are printed per project and must each reach 95 %.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { diskScanFs } from "../core/testing";
import { useGrammarFromDisk } from "../python/testing";
import { scanProject } from "../scan";

const CORPUS = join(import.meta.dirname, "../../../../shared/testdata/scan-corpus");
const LANGUAGES: Record<string, string> = {
  Express: "node",
  Koa: "node",
  Fastify: "node",
  NestJS: "node",
  "Next.js": "node",
  FastAPI: "python",
  Flask: "python",
  "Django / DRF": "python",
  "Spring Boot": "java",
};
const GOAL = 0.95;

/** `:name`, `:name*` and `{name}` all become `{name}`; a trailing slash is dropped, as the frameworks match both or redirect to it. */
export function comparablePath(path: string): string {
  const braced = path.replace(/:([A-Za-z_][A-Za-z0-9_]*)\*?/g, "{$1}");
  return braced.length > 1 ? braced.replace(/\/+$/, "") || "/" : braced;
}

const routeKey = (method: string, path: string) => `${method} ${comparablePath(path)}`;

/** ANY in a truth list stands for a handler that takes every method: any method found on its path is served, and finding one finds it. */
export function score(truth: ReadonlySet<string>, found: ReadonlySet<string>) {
  const pathOf = (route: string) => route.slice(route.indexOf(" ") + 1);
  const served = (route: string) => truth.has(route) || truth.has(`ANY ${pathOf(route)}`);
  const foundPaths = new Set([...found].map(pathOf));
  const isFound = (route: string) => (route.startsWith("ANY ") ? foundPaths.has(pathOf(route)) : found.has(route));
  const missing = [...truth].filter((route) => !isFound(route));
  const wrong = [...found].filter((route) => !served(route));
  return {
    recall: truth.size === 0 ? 1 : (truth.size - missing.length) / truth.size,
    precision: found.size === 0 ? 0 : (found.size - wrong.length) / found.size,
    missing,
    wrong,
  };
}

interface Project {
  name: string;
  framework: string;
  truth: Set<string>;
}

// The framework is named in the truth list's first line: "# owner/repo at <commit> (Framework)".
function projects(): Project[] {
  if (!existsSync(CORPUS)) return [];
  return readdirSync(CORPUS, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && existsSync(join(CORPUS, entry.name, "truth.txt")))
    .map((entry) => {
      const lines = readFileSync(join(CORPUS, entry.name, "truth.txt"), "utf8").split("\n");
      const framework = /\(([^)]+)\)\s*$/.exec(lines[0] ?? "")?.[1] ?? "";
      const routes = lines.map((line) => line.trim()).filter((line) => line !== "" && !line.startsWith("#"));
      return { name: entry.name, framework, truth: new Set(routes.map((line) => routeKey(...(line.split(/\s+/) as [string, string])))) };
    })
    .sort((a, b) => (a.name < b.name ? -1 : 1));
}

beforeAll(() => useGrammarFromDisk());

const found = projects();

describe.skipIf(found.length === 0)("scans of the corpus's projects", () => {
  it("knows the language of every project's framework", () => {
    expect(found.filter((project) => LANGUAGES[project.framework] === undefined).map((project) => `${project.name} (${project.framework})`)).toEqual([]);
  });

  it.each(found)("finds the routes $name serves ($framework)", async ({ name, framework, truth }) => {
    const result = await scanProject(diskScanFs(), { projectPath: join(CORPUS, name, "tree") });
    const scanned = new Set(result.endpoints.map((endpoint) => routeKey(endpoint.method, endpoint.path)));
    const { recall, precision, missing, wrong } = score(truth, scanned);
    const percent = (value: number) => `${(value * 100).toFixed(1)} %`;
    console.log(
      `${name} (${framework}): recall ${percent(recall)}, precision ${percent(precision)} (${truth.size} served, ${scanned.size} found, ${result.durationMs} ms)` +
        (missing.length > 0 ? `\n  missing: ${missing.join(", ")}` : "") +
        (wrong.length > 0 ? `\n  not served: ${wrong.join(", ")}` : ""),
    );
    expect(result.language).toBe(LANGUAGES[framework]);
    expect({ missing, recall: recall >= GOAL }).toEqual({ missing: expect.any(Array), recall: true });
    expect({ notServed: wrong, precision: precision >= GOAL }).toEqual({ notServed: expect.any(Array), precision: true });
  });
});
