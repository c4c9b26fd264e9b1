// @vitest-environment node
import type { CallExpression, Expression, Node } from "@babel/types";
import { describe, expect, it } from "vitest";
import { packageDependencies } from "../core";
import {
  classifyMiddleware,
  expressionArguments,
  extractPathParameters,
  handlerLabel,
  hasPackageDependency,
  importBindings,
  importedProjectFiles,
  inferAuthentication,
  isRouteMethodName,
  joinRoutePath,
  literalText,
  middlewareCallName,
  normalizeModulePath,
  normalizeRouteMethod,
  resolveMountModule,
  resolveRelativeModule,
  unwrapHandler,
} from "./analysis";
import { parseSource, walkSource } from "./parse";

/** The first call of a snippet. */
function firstCall(code: string): CallExpression {
  const source = parseSource(code, "snippet.ts")!;
  let found: CallExpression | undefined;
  walkSource(source, {
    CallExpression(node) {
      found ??= node as CallExpression;
    },
  });
  return found!;
}

const expression = (code: string): Expression => (parseSource(`(${code});`, "x.ts")!.ast.program.body[0] as { expression: Expression }).expression;

describe("literalText", () => {
  it.each([
    ["'/users'", "/users"],
    ["`/users/all`", "/users/all"],
    ["`/users/${id}`", "/users/"],
    ["`${base}/users`", undefined],
    ["42", undefined],
  ])("of %s is %j", (code, text) => {
    expect(literalText(expression(code))).toBe(text);
  });
});

describe("joinRoutePath", () => {
  it.each([
    ["/users", "/api", "/api/users"],
    ["/", "/api", "/api/"],
    ["users", "/api", "/apiusers"],
    ["users", "", "/users"],
    ["", "", "/"],
    ["\\users\\\\:id\\", "", "/users/:id/"],
    ["//a///b", "//", "/a/b"],
  ])("%j under %j is %j", (path, prefix, joined) => {
    expect(joinRoutePath(path, prefix)).toBe(joined);
  });
});

describe("shapes of calls and handlers", () => {
  it.each([
    ["passport.authenticate('jwt')", "passport.authenticate"],
    ["upload.single('a')", "upload.single"],
    ["multer().single('a')", "single"],
    ["validate(schema)", "validate"],
    ["(() => 1)()", undefined],
  ])("the middleware call %s is named %j", (code, name) => {
    expect(middlewareCallName(firstCall(code))).toBe(name);
  });

  it.each([
    ["list", "list"],
    ["ctrl.list", "ctrl.list"],
    ["this.list", "controller.list"],
    ["() => 1", undefined],
  ])("the handler %s is labelled %j", (code, label) => {
    expect(handlerLabel(expression(code))).toBe(label);
  });

  it.each([
    ["asyncHandler(ctrl.list)", "ctrl.list"],
    ["ctrl.list.bind(ctrl)", "ctrl.list"],
    ["catchAsync(ctrl.list.bind(ctrl))", "ctrl.list"],
    ["withAuth(ctrl.list)", undefined],
  ])("unwrapping %s gives %j", (code, label) => {
    expect(handlerLabel(unwrapHandler(expression(code)))).toBe(label);
  });

  it("unwraps an inline function inside catchAsync", () => {
    expect(unwrapHandler(expression("catchAsync(async (req, res) => {})")).type).toBe("ArrowFunctionExpression");
  });

  it("leaves spread arguments out of the expression arguments", () => {
    expect(expressionArguments(firstCall("app.get(...pre, '/x', h)")).map((arg: Node) => arg.type)).toEqual(["StringLiteral", "Identifier"]);
  });
});

describe("resolving modules", () => {
  const files = new Set(["src/routes/users.ts", "src/routes/users/index.ts", "src/lib/db.ts", "src/modules/users.ts", "src/legacy/old.cjs", "src/routes/compiled.ts"]);

  it.each([
    ["./users", "src/routes/index.ts", "src/routes/users.ts"],
    ["../lib/db", "src/routes/index.ts", "src/lib/db.ts"],
    ["~/routes/users", "src/routes/index.ts", undefined],
    ["express", "src/routes/index.ts", undefined],
    ["./compiled.js", "src/routes/index.ts", undefined],
    ["./users", "src/app.ts", undefined],
  ])("relative import %s from %s", (specifier, importer, resolved) => {
    expect(resolveRelativeModule(specifier, importer, files)).toBe(resolved);
  });

  it("finds a users/index.ts when there is no users.ts", () => {
    expect(resolveRelativeModule("./users", "src/routes/index.ts", new Set(["src/routes/users/index.ts"]))).toBe("src/routes/users/index.ts");
  });

  it.each([
    ["./users", "src/app.ts", "src/routes/users.ts"],
    ["./legacy/old", "src/app.ts", "src/legacy/old.cjs"],
    ["./compiled.js", "src/routes/index.ts", undefined],
  ])("mount import %s from %s", (specifier, importer, resolved) => {
    expect(resolveMountModule(specifier, importer, files)).toBe(resolved);
  });

  it("normalises module paths", () => {
    expect(normalizeModulePath("a\\b/./c//../../d/../../../e")).toBe("e");
  });

  it("binds default, namespace and named imports, and requires overwrite imports", () => {
    const source = parseSource(
      `import a from "./a"; import * as b from "./b"; import { c as d, "e" as f } from "./c";
       import type { T } from "./t";
       function later() { import g from "./g"; }
       const a = require("./r"); const { x } = require("./a"); const y = require("./a").default;`,
      "src/index.ts",
    )!;
    expect(Object.fromEntries(importBindings(source))).toEqual({ a: "./a", b: "./b", c: "./c", d: "./c", e: "./c", f: "./c", T: "./t", g: "./g" });
    const files = new Set(["src/a.ts", "src/b.ts", "src/c.ts", "src/r.js", "src/g.ts"]);
    expect(Object.fromEntries(importedProjectFiles(source, "src/index.ts", files))).toEqual({
      a: "src/r.js", b: "src/b.ts", c: "src/c.ts", d: "src/c.ts", e: "src/c.ts", f: "src/c.ts", g: "src/g.ts",
    });
  });
});

describe("route methods", () => {
  it.each([["GET", true], ["Delete", true], ["query", true], ["route", false], ["use", false], ["register", false]])("%s is a route method: %s", (name, expected) => {
    expect(isRouteMethodName(name)).toBe(expected);
  });

  it("upper-cases methods and lists all as GET", () => {
    expect(["get", "all", "query", "Patch"].map(normalizeRouteMethod)).toEqual(["GET", "GET", "QUERY", "PATCH"]);
  });
});

describe("middleware and authentication", () => {
  const middleware = (code: string) => classifyMiddleware(expressionArguments(firstCall(code)));

  it.each([
    ["router.post('/login', rateLimiter, validateBody(loginSchema), authController.login)", [["rateLimiter", "rate-limit"], ["validateBody", "validation"], ["login", "other"]]],
    ["r.get('/', authMiddleware, authenticateJWT, passport.authenticate('jwt'), h)", [["authMiddleware", "other"], ["authenticateJWT", "auth"], ["passport.authenticate", "auth"], ["h", "other"]]],
    ["r.get('/', userValidator, login, blogList, cors(), upload.single('f'), (req, res) => {}, 'x', [a])", [["userValidator", "other"], ["login", "logging"], ["blogList", "logging"], ["cors", "cors"], ["upload.single", "upload"]]],
    ["r.get('/', (() => a)(), h)", [["middleware", "other"], ["h", "other"]]],
  ])("classifies %s", (code, expected) => {
    expect(middleware(code).map((entry) => [entry.name, entry.type])).toEqual(expected);
  });

  it.each([
    [["verifyToken"], "bearer"],
    [["passport.authenticate"], "custom"],
    [["requireAuth", "checkSession"], "custom"],
    [["isAuthenticated", "sessionJwt"], "bearer"],
  ])("authentication of %j is %s", (names, type) => {
    const entries = names.map((name) => ({ name, type: name === "checkSession" ? ("other" as const) : ("auth" as const) }));
    expect(inferAuthentication(entries)).toEqual({ type, required: true });
  });

  it("needs an auth entry", () => {
    expect(inferAuthentication([{ name: "cors", type: "cors" }])).toBeUndefined();
  });
});

describe("path parameters", () => {
  it.each([
    ["/users/:id/posts/:postId", [["id", "1"], ["postId", ""]]],
    ["/a/:user-id/:id?/:file(.*)", [["user", ""], ["id", "1"], ["file", ""]]],
    ["/a/:x/:x/{y}/[z]", [["x", ""], ["x", ""]]],
    ["/a/:ID", [["ID", ""]]],
  ])("of %s", (path, expected) => {
    const found = extractPathParameters(path);
    expect(found.map((parameter) => [parameter.name, parameter.example])).toEqual(expected);
    expect(found.every((parameter) => parameter.in === "path" && parameter.required)).toBe(true);
  });
});

describe("package dependencies", () => {
  it("merges dependencies and devDependencies, the latter winning, and keeps odd names as data", () => {
    const manifest = { dependencies: { express: "4", koa: "1" }, devDependencies: { koa: "2", ["__proto__"]: "1" } };
    const merged = packageDependencies(JSON.parse(JSON.stringify(manifest)));
    expect(merged.koa).toBe("2");
    expect(hasPackageDependency({ packageJson: JSON.parse('{"devDependencies":{"__proto__":"1"}}') }, "__proto__")).toBe(true);
    expect(hasPackageDependency({ packageJson: { dependencies: [] } }, "constructor")).toBe(false);
    expect(hasPackageDependency({}, "express")).toBe(false);
  });
});
