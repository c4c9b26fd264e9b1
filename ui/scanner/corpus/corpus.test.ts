/// <reference types="node" />
// Scans of real open-source projects against the routes each one serves, as
// its framework lists them (Flask's url_map, FastAPI's app.routes, Django's
// URL resolver) or a careful reading gives them: every Python and Java
// project of the shared scan corpus, read from disk through the whole scan.
// Recall and precision of method and full path are printed per project.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { diskScanFs } from "../core/testing";
import { useGrammarFromDisk } from "../python/testing";
import { scanProject } from "../scan";

const CORPUS = join(import.meta.dirname, "../../../../shared/testdata/scan-corpus");
const LANGUAGES: Record<string, string> = { FastAPI: "python", Flask: "python", "Django / DRF": "python", "Spring Boot": "java" };
const GOAL = 0.95;

interface Project {
  name: string;
  framework: string;
  truth: string[];
}

// The framework is named in the truth list's first line: "# owner/repo at <commit> (Framework)".
function projects(): Project[] {
  if (!existsSync(CORPUS)) return [];
  return readdirSync(CORPUS, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && existsSync(join(CORPUS, entry.name, "truth.txt")))
    .map((entry) => {
      const lines = readFileSync(join(CORPUS, entry.name, "truth.txt"), "utf8").split("\n");
      const framework = /\(([^)]+)\)\s*$/.exec(lines[0] ?? "")?.[1] ?? "";
      return { name: entry.name, framework, truth: lines.filter((line) => line.trim() !== "" && !line.startsWith("#")) };
    })
    .filter((project) => LANGUAGES[project.framework] !== undefined)
    .sort((a, b) => (a.name < b.name ? -1 : 1));
}

// A trailing "/" is dropped on both sides: Django redirects to it and Spring matches either form.
const routeKey = (route: string) => route.trim().replace(/(\S)\/$/, "$1");

beforeAll(() => useGrammarFromDisk());

const found = projects();

describe.skipIf(found.length === 0)("scans of the corpus's Python and Java projects", () => {
  it.each(found)("finds the routes $name serves ($framework)", async ({ name, framework, truth }) => {
    const result = await scanProject(diskScanFs(), { projectPath: join(CORPUS, name, "tree") });
    const expected = new Set(truth.map(routeKey));
    const scanned = new Set(result.endpoints.map((endpoint) => routeKey(`${endpoint.method} ${endpoint.path}`)));
    const hits = [...scanned].filter((route) => expected.has(route)).length;
    const recall = hits / expected.size;
    const precision = scanned.size === 0 ? 0 : hits / scanned.size;
    const percent = (value: number) => `${(value * 100).toFixed(1)} %`;
    console.log(`${name} (${framework}): ${expected.size} served, ${scanned.size} found; recall ${percent(recall)}, precision ${percent(precision)}`);
    expect(result.language).toBe(LANGUAGES[framework]);
    expect({ missing: [...expected].filter((route) => !scanned.has(route)), recall: recall >= GOAL }).toEqual({ missing: expect.any(Array), recall: true });
    expect({ notServed: [...scanned].filter((route) => !expected.has(route)), precision: precision >= GOAL }).toEqual({ notServed: expect.any(Array), precision: true });
  });
});
