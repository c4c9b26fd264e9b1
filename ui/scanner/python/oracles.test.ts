// @vitest-environment node
/// <reference types="node" />
// Small Flask, FastAPI and Django REST framework apps are the oracles: the
// frameworks list the routes they serve (url_map, app.routes, the URL
// resolver) under Debian's python3, in a child process, never in the
// scanner; the scan of the same sources must find them.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { diskScanFs } from "../core/testing";
import { scanProject } from "../scan";
import { useGrammarFromDisk } from "./testing";

const FIXTURES = join(import.meta.dirname, "fixtures");
const PYTHON = "/usr/bin/python3";

beforeAll(() => useGrammarFromDisk());

// Both sides drop a trailing "/": the scanner joins paths without one, and each framework redirects to it.
const normalise = (route: string) => route.replace(/(.)\/$/, "$1");
// HEAD and OPTIONS are answered for every route by the frameworks themselves.
const isListed = (route: string) => !/^(HEAD|OPTIONS) /.test(route);

function frameworkRoutes(kind: string, app: string): string[] {
  const output = execFileSync(PYTHON, ["-B", join(FIXTURES, "list_routes.py"), kind, join(FIXTURES, app)], { encoding: "utf8", env: { PATH: "/usr/bin:/bin", PYTHONDONTWRITEBYTECODE: "1" } });
  return output.split("\n").filter((line) => line !== "").map(normalise).sort();
}

async function scannedRoutes(app: string): Promise<string[]> {
  const result = await scanProject(diskScanFs(), { projectPath: join(FIXTURES, app) });
  return [...new Set(result.endpoints.map((endpoint) => normalise(`${endpoint.method} ${endpoint.path}`)))].filter(isListed).sort();
}

// Each difference the scan keeps from the framework's listing, with its reason.
const cases: Array<{ kind: string; app: string; missing: Record<string, string>; extra: Record<string, string> }> = [
  { kind: "flask", app: "flask_app", missing: {}, extra: {} },
  { kind: "fastapi", app: "fastapi_app", missing: {}, extra: {} },
  { kind: "django", app: "django_app", missing: {}, extra: {} },
];

describe("scans of apps the frameworks list themselves", () => {
  const coverage: Array<{ served: number; found: number }> = [];

  it.each(cases)("finds the routes $kind serves for $app", async ({ kind, app, missing, extra }) => {
    const expected = frameworkRoutes(kind, app);
    const scanned = await scannedRoutes(app);
    const notFound = expected.filter((route) => !scanned.includes(route));
    const notServed = scanned.filter((route) => !expected.includes(route));
    expect(notFound).toEqual(Object.keys(missing).sort());
    expect(notServed).toEqual(Object.keys(extra).sort());
    coverage.push({ served: expected.length, found: expected.length - notFound.length });
    // Starting Django and its REST framework takes a while on a loaded machine.
  }, 120_000);

  it("finds at least 95 % of the routes the frameworks serve, over all apps", () => {
    expect(coverage).toHaveLength(cases.length);
    const served = coverage.reduce((sum, app) => sum + app.served, 0);
    const found = coverage.reduce((sum, app) => sum + app.found, 0);
    expect(found / served).toBeGreaterThanOrEqual(0.95);
  });
});
