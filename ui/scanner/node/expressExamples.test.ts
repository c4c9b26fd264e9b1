// @vitest-environment node
/// <reference types="node" />
// The Express example apps that Debian's node-express ships are the oracle:
// each is loaded in this test process (never by the scanner), its routes are
// listed from the router stack, and the scan of its folder must find them.
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import Module, { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { diskScanFs } from "../core/testing";
import { scanNodeProject } from "./nodeScan";

const EXAMPLES = "/usr/share/doc/node-express/examples";
const EXPRESS = "/usr/share/nodejs/express";

// Packages the examples use that Debian's node-express does not bring; each
// becomes a stand-in that answers every call and property with itself, and
// passes on as middleware.
const STAND_INS = ["morgan", "express-session", "redis", "method-override", "cookie-parser", "vhost", "online", "multiparty", "marked", "pbkdf2-password", "cookie-session", "ejs", "hbs"];
const STAND_IN_SOURCE = `
function standIn() {
  const target = function () {};
  const proxy = new Proxy(target, {
    get(_, key) { return key === "then" ? undefined : key === Symbol.toPrimitive ? () => "" : proxy; },
    apply(_, __, args) { if (typeof args[2] === "function") args[2](); return proxy; },
    construct() { return proxy; },
  });
  return proxy;
}
module.exports = standIn();
`;

/**
 * What the scan finds differently from the router stack, per example, with
 * the reason. `missing` are routes the stack has and the scan cannot see;
 * `invented` would be calls the scan takes for routes that the stack lacks.
 */
const DYNAMIC_ROUTES = "registered in a loop with computed methods and paths, which a reading of the source cannot follow";
const EXPECTED_DIFFERENCES: Record<string, { missing?: Record<string, string>; invented?: Record<string, string> }> = {
  mvc: {
    missing: Object.fromEntries(
      ["GET /pet/:pet_id", "GET /pet/:pet_id/edit", "PUT /pet/:pet_id", "GET /users", "GET /user/:user_id/edit", "GET /user/:user_id", "PUT /user/:user_id", "POST /user/:user_id/pet"].map((route) => [route, DYNAMIC_ROUTES]),
    ),
  },
  resource: {
    missing: Object.fromEntries(["GET /users", "GET /users/:a..:b.:format?", "GET /users/:id", "DELETE /users/:id"].map((route) => [route, "defined by this.get(path, …) inside a helper, with the path in a variable"])),
  },
  "route-map": {
    missing: Object.fromEntries(["GET /users", "DELETE /users", "GET /users/:uid", "GET /users/:uid/pets", "DELETE /users/:uid/pets/:pid"].map((route) => [route, DYNAMIC_ROUTES])),
  },
};

interface Listed {
  example: string;
  oracle: string[];
  scanned: string[];
}

const normalise = (method: string, path: string) => `${method.toUpperCase()} ${path.replace(/\/{2,}/g, "/").replace(/(.)\/$/, "$1")}`;

let workspace = "";
const listed: Listed[] = [];

function installOracle(root: string) {
  const require = createRequire(join(root, "index.js"));
  const express = require(EXPRESS);
  const apps: { _router?: { stack: unknown[] } }[] = [];
  const routerUse = express.Router.use;
  const appUse = express.application.use;
  const appInit = express.application.init;
  const appListen = express.application.listen;
  // Mount paths are not kept on a layer, so each use() writes its path on the layers it adds.
  express.Router.use = function (this: { stack: Record<string, unknown>[] }, ...args: unknown[]) {
    const before = this.stack.length;
    const result = routerUse.apply(this, args);
    const path = typeof args[0] === "string" ? args[0] : "";
    for (const layer of this.stack.slice(before)) layer.mountPath = path;
    return result;
  };
  express.application.use = function (this: { _router: { stack: Record<string, unknown>[] } }, ...args: unknown[]) {
    const result = appUse.apply(this, args);
    const mounted = args.find((arg) => typeof arg === "function" && typeof (arg as { handle?: unknown }).handle === "function" && typeof (arg as { set?: unknown }).set === "function");
    if (mounted) this._router.stack.at(-1)!.subApp = mounted;
    return result;
  };
  express.application.init = function (this: { _router?: { stack: unknown[] } }) {
    apps.push(this);
    return appInit.call(this);
  };
  // One example listens unguarded; no port is opened here.
  express.application.listen = function () {
    return undefined;
  };
  return {
    require,
    apps,
    restore() {
      express.Router.use = routerUse;
      express.application.use = appUse;
      express.application.init = appInit;
      express.application.listen = appListen;
    },
  };
}

type Layer = { route?: { path: unknown; methods: Record<string, boolean> }; mountPath?: string; subApp?: { _router?: { stack: Layer[] } }; handle?: { stack?: Layer[] } };

function routesOfStack(stack: Layer[], prefix: string, into: string[]) {
  for (const layer of stack) {
    if (layer.route) {
      if (typeof layer.route.path !== "string") continue;
      // app.all() gives a route every method; the scan lists such a route once, as GET.
      const methods = Object.keys(layer.route.methods);
      const everyMethod = methods.includes("_all") || methods.includes("m-search");
      for (const method of everyMethod ? ["get"] : methods) into.push(normalise(method, prefix + layer.route.path));
    } else if (layer.subApp?._router) {
      routesOfStack(layer.subApp._router.stack, prefix + (layer.mountPath ?? ""), into);
    } else if (layer.handle?.stack) {
      routesOfStack(layer.handle.stack, prefix + (layer.mountPath ?? ""), into);
    }
  }
}

beforeAll(async () => {
  workspace = mkdtempSync(join(tmpdir(), "korvane-express-"));
  const root = join(workspace, "express");
  mkdirSync(join(root, "lib"), { recursive: true });
  writeFileSync(join(root, "index.js"), `module.exports = require(${JSON.stringify(EXPRESS)});\n`);
  writeFileSync(join(root, "lib", "express.js"), `module.exports = require(${JSON.stringify(EXPRESS)});\n`);
  for (const name of STAND_INS) {
    mkdirSync(join(root, "node_modules", name), { recursive: true });
    writeFileSync(join(root, "node_modules", name, "index.js"), STAND_IN_SOURCE);
  }
  cpSync(EXAMPLES, join(root, "examples"), { recursive: true });
  // Express's own dependencies live beside it in Debian's module folder.
  const savedNodePath = process.env.NODE_PATH;
  process.env.NODE_PATH = "/usr/share/nodejs";
  (Module as unknown as { _initPaths(): void })._initPaths();
  const oracle = installOracle(root);
  // Some examples announce themselves as they load.
  const log = vi.spyOn(console, "log").mockImplementation(() => {});
  try {
    for (const example of readdirSync(join(root, "examples"), { withFileTypes: true })) {
      const folder = join(root, "examples", example.name);
      if (!example.isDirectory() || !existsSync(join(folder, "index.js"))) continue;
      const firstApp = oracle.apps.length;
      oracle.require(join(folder, "index.js"));
      const oracleRoutes: string[] = [];
      const main = oracle.apps[firstApp];
      if (main?._router) routesOfStack(main._router.stack as Layer[], "", oracleRoutes);
      const endpoints = await scanNodeProject({ projectPath: folder, fs: diskScanFs(), options: { projectPath: folder } }, "express");
      listed.push({ example: example.name, oracle: [...new Set(oracleRoutes)], scanned: endpoints.map((endpoint) => normalise(endpoint.method, endpoint.path)) });
    }
  } finally {
    log.mockRestore();
    oracle.restore();
    if (savedNodePath === undefined) delete process.env.NODE_PATH;
    else process.env.NODE_PATH = savedNodePath;
    (Module as unknown as { _initPaths(): void })._initPaths();
  }
}, 60_000);

afterAll(() => {
  if (workspace) rmSync(workspace, { recursive: true, force: true });
});

describe("the Express example apps", () => {
  it("are all loaded and scanned", () => {
    expect(listed.length).toBeGreaterThanOrEqual(25);
    // Two examples only serve files and sessions and declare no route.
    expect(listed.filter((entry) => entry.oracle.length === 0).map((entry) => entry.example)).toEqual(["cookie-sessions", "static-files"]);
  });

  it("each differ from their router stack only as listed", () => {
    const differences = listed.map(({ example, oracle, scanned }) => ({
      example,
      missing: oracle.filter((route) => !scanned.includes(route)).sort(),
      invented: [...new Set(scanned.filter((route) => !oracle.includes(route)))].sort(),
    }));
    const expected = listed.map(({ example }) => ({
      example,
      missing: Object.keys(EXPECTED_DIFFERENCES[example]?.missing ?? {}).sort(),
      invented: Object.keys(EXPECTED_DIFFERENCES[example]?.invented ?? {}).sort(),
    }));
    expect(differences).toEqual(expected);
  });

  it("find every route outside the listed differences, and at least 70 % of all", () => {
    const total = listed.reduce((sum, entry) => sum + entry.oracle.length, 0);
    const found = listed.reduce((sum, entry) => sum + entry.oracle.filter((route) => entry.scanned.includes(route)).length, 0);
    const listedMissing = Object.values(EXPECTED_DIFFERENCES).reduce((sum, entry) => sum + Object.keys(entry.missing ?? {}).length, 0);
    if (process.env.KORVANE_ORACLE_FIGURES) console.log(`express examples: ${found} of ${total} routes found (${listedMissing} listed as out of reach)`);
    expect(found).toBe(total - listedMissing);
    // The rest are routes made at run time (loops, helpers), which a reading of the source cannot see.
    expect(found / total).toBeGreaterThanOrEqual(0.7);
  });
});
