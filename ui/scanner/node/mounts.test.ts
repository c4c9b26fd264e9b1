import { describe, expect, it } from "vitest";
import { collectSourceFiles } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { buildFileMountPrefixes, inFileMountPrefix, inFileMounts, routerConstructorPrefixes } from "./mounts";
import { scanNodeProject } from "./nodeScan";
import { parseSource } from "./parse";

async function routesOf(files: Record<string, string>): Promise<string[]> {
  const endpoints = await scanNodeProject({ projectPath: PROJECT_ROOT, fs: memoryScanFs(files), options: { projectPath: PROJECT_ROOT } }, "express");
  return endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`).sort();
}

describe("mount prefixes", () => {
  it.each<{ name: string; files: Record<string, string>; routes: string[] }>([
    {
      name: "a router imported and mounted with use",
      files: { "app.ts": "import usersRouter from './routes/users';\napp.use('/api/users', usersRouter)", "routes/users.ts": "router.get('/:id', h)" },
      routes: ["GET /api/users/:id"],
    },
    {
      name: "a chain through an index file keeps the trailing slash",
      files: {
        "index.ts": "import api from './api';\napp.use('/api', api)",
        "api/index.ts": "import users from './users';\nrouter.use('/users', users)",
        "api/users.ts": "router.get('/', h)",
      },
      routes: ["GET /api/users/"],
    },
    {
      name: "a registered plug-in with a prefix option, whatever its routes are defined on",
      files: { "app.ts": "import userRoutes from './routes/users';\nfastify.register(userRoutes, { prefix: '/users' })", "routes/users.ts": "export default async function (f) { f.get('/me', h); other.post('/x', h) }" },
      routes: ["GET /users/me", "POST /users/x"],
    },
    {
      name: "a default re-exported through an export list",
      files: { "app.ts": "import routes from './routes';\napp.use('/api', routes)", "routes/index.ts": "export { default } from './users';", "routes/users.ts": "router.get('/list', h)" },
      routes: ["GET /api/list"],
    },
    {
      name: "the first of two mounts of one file wins for the whole file",
      files: { "a.ts": "import r from './r';\napp.use('/first', r)", "b.ts": "import r from './r';\napp.use('/second', r)", "r.ts": "router.get('/x', h)" },
      routes: ["GET /first/x"],
    },
    {
      name: "the in-file chain of the parent file is not added across files",
      files: { "app.ts": "import users from './routes/users';\nconst api = Router();\napi.use('/users', users);\napp.use('/api', api)", "routes/users.ts": "router.get('/x', h)" },
      routes: ["GET /users/x"],
    },
    {
      name: "a mount path without a leading slash",
      files: { "app.ts": "const r = Router();\napp.use('api', r);\nr.get('/x', h)" },
      routes: ["GET /api/x"],
    },
    {
      name: "a require inside use, and a template starting with an expression, mount nothing",
      files: { "app.ts": "app.use(require('./routes'));\nimport r from './r';\napp.use(`${base}/x`, r)", "routes.ts": "router.get('/a', h)", "r.ts": "router.get('/b', h)" },
      routes: ["GET /a", "GET /b"],
    },
    {
      name: "files that mount each other end their chains",
      files: { "a.ts": "import b from './b';\napp.use('/b', b);\napp.get('/in-a', h)", "b.ts": "import a from './a';\napp.use('/a', a);\napp.get('/in-b', h)" },
      routes: ["GET /b/a/in-a", "GET /a/b/in-b"].sort(),
    },
    {
      name: "a router made with a path argument",
      files: { "app.ts": "const api = Router('/beta');\nconst plain = express.Router();\napi.get('/x', h);\nplain.get('/y', h)" },
      routes: ["GET /beta/x", "GET /y"],
    },
    {
      name: "a base path set any other way is not applied",
      files: { "app.ts": "app.basePath('/v1');\napp.get('/x', h)" },
      routes: ["GET /x"],
    },
  ])("$name", async ({ files, routes }) => {
    expect(await routesOf(files)).toEqual(routes);
  });

  it("computes in-file prefixes through chains and stops at a cycle", () => {
    const source = parseSource("api.use('/users', users); app.use('/api', api); a.use('/a', b); b.use('/b', a);", "x.ts")!;
    const mounts = inFileMounts(source);
    expect(inFileMountPrefix(mounts, "users")).toBe("/api/users");
    expect(inFileMountPrefix(mounts, "a")).toBe("/a/b");
    expect(inFileMountPrefix(mounts, "app")).toBe("");
  });

  it.each([
    ["app.use('/api', auth, apiRouter)", "apiRouter", "/api"],
    ["app.use('/api', router, errorHandler)", "errorHandler", "/api"],
    ["app.use(router)", "router", ""],
  ])("%s mounts %s", (code, router, path) => {
    expect(inFileMounts(parseSource(code, "x.ts")!).get(router)).toEqual({ parent: "app", mountPath: path });
  });

  it("ignores static middleware, json() and routers made with options or new", () => {
    expect(inFileMounts(parseSource("app.use('/static', express.static('public')); app.use(express.json());", "x.ts")!).size).toBe(0);
    expect(routerConstructorPrefixes(parseSource("const a = Router({ strict: true }); const b = new Router('/x'); const c = Router('');", "x.ts")!).size).toBe(0);
  });

  it("builds the file prefix map for prefixed files only", async () => {
    const fs = memoryScanFs({ "app.ts": "import r from './r';\napp.use('/api', r)", "r.ts": "", "s.ts": "" });
    const entries = await collectSourceFiles(fs, PROJECT_ROOT);
    expect(Object.fromEntries(await buildFileMountPrefixes(fs, entries))).toEqual({ "r.ts": "/api" });
  });
});
