// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ScriptContext, ScriptExecutionResult } from "../../protocol";
import { createGlobalsBridge } from "../bridge/globalsBridge";
import { loadEngine } from "../engine/loadEngine";
import { Realm } from "../engine/realm";
import { lazySourceText } from "./lazySources";
import source from "./realmEntry.ts?realm-source";

const context: ScriptContext = {
  requestId: "r1",
  requestName: "Get item",
  scriptType: "test",
  timeoutMs: 5_000,
  request: { method: "GET", url: "http://127.0.0.1:9/items/1?page=2", headers: { Accept: "*/*" }, body: "" } as ScriptContext["request"],
  response: { status: 200, statusText: "OK", headers: { "content-type": "application/json" }, body: '{"ok":true}', time: 3, size: 11 } as ScriptContext["response"],
  variables: { local: {}, folder: {}, collection: {}, environment: { host: "a" }, workspace: {}, global: { token: "g" }, system: {} },
  cookies: {},
  iterationData: { user: "ann" },
  iteration: 2,
  iterationCount: 3,
};

/** Runs one script in a fresh realm of the shipped entry; gives its result and which lazy sources it asked for. */
async function run(script: string): Promise<{ result: ScriptExecutionResult; asked: string[] }> {
  const engine = await loadEngine();
  const asked: string[] = [];
  let resolve!: (result: ScriptExecutionResult) => void;
  const done = new Promise<ScriptExecutionResult>((settle) => (resolve = settle));
  const globals = createGlobalsBridge({ fireTimer: () => undefined });
  const realm = Realm.create(engine, source, {
    ...globals.functions,
    now: () => performance.now(),
    g_random_uuid: () => crypto.randomUUID(),
    lazySource: (name) => {
      asked.push(String(name));
      return lazySourceText(name);
    },
    log: () => undefined,
    complete: (text) => resolve(JSON.parse(String(text)) as ScriptExecutionResult),
    fail: (text) => resolve({ success: false, error: { message: String(text) } } as ScriptExecutionResult),
  });
  try {
    realm.call("run", JSON.stringify(script), JSON.stringify(context));
    return { result: await done, asked };
  } finally {
    globals.dispose();
    realm.dispose();
  }
}

describe("the script API in a realm", () => {
  it("runs tests on the response without compiling the parts made on first use", async () => {
    const { result, asked } = await run('pm.test("status", () => pm.response.to.have.status(200));\npm.test("ok", () => pm.expect(pm.response.json().ok).to.be.true);');
    expect(result.tests.map((test) => [test.name, test.status])).toEqual([
      ["status", "passed"],
      ["ok", "passed"],
    ]);
    expect(asked).toEqual([]);
  });

  it.each([
    {
      name: "variable scopes",
      script: 'pm.environment.set("host", pm.environment.get("host") + "b"); pm.globals.set("token", pm.globals.get("token") + "h"); pm.variables.set("seen", pm.variables.get("host"));',
      check: (result: ScriptExecutionResult) =>
        expect(result.variableChanges).toEqual([
          { key: "host", value: "ab", scope: "environment" },
          { key: "token", value: "gh", scope: "global" },
          { key: "seen", value: "ab", scope: "local" },
        ]),
    },
    {
      name: "the request",
      script: 'pm.request.setHeader("X-Page", pm.request.query.page); pm.request.setMethod(pm.req.method === "GET" ? "POST" : "PUT");',
      check: (result: ScriptExecutionResult) => expect(result.requestChanges).toMatchObject({ method: "POST", headers: { Accept: "*/*", "X-Page": "2" } }),
    },
    {
      name: "iteration data, info and the next request",
      script: 'pm.test(pm.iterationData.get("user") + " " + pm.info.iteration + "/" + pm.info.iterationCount + " " + pm.info.requestName, () => {}); pm.execution.setNextRequest(" Next ");',
      check: (result: ScriptExecutionResult) => {
        expect(result.tests.map((test) => test.name)).toEqual(["ann 2/3 Get item"]);
        expect(result.nextRequestName).toBe("Next");
      },
    },
    {
      name: "bru over the same objects",
      script: 'bru.setVar("v", 1); pm.test(String(bru.environment === pm.environment && bru.getStatus() === 200 && bru.getEnvVar("host") === "a"), () => {});',
      check: (result: ScriptExecutionResult) => {
        expect(result.tests.map((test) => test.name)).toEqual(["true"]);
        expect(result.variableChanges).toEqual([{ key: "v", value: 1, scope: "local" }]);
      },
    },
  ])("serves $name from the parts made on first use, compiled once", async ({ script, check }) => {
    const { result, asked } = await run(script);
    expect(result.success, JSON.stringify(result.error)).toBe(true);
    check(result);
    expect(asked.filter((name) => name === "apiParts")).toHaveLength(1);
  });

  it("names the member and the object when a script calls a member the API does not have", async () => {
    const thrown = await run('const type = pm.response.headers.get("content-type");');
    expect(thrown.result.error?.message).toBe("pm.response.headers.get is not part of the script API");
    expect(thrown.result.logs.map((log) => log.message)).toEqual(["pm.response.headers.get is not part of the script API"]);
    const inTest = await run('pm.test("cookie", () => pm.cookies.jar().get("a"));\npm.test("other", () => { const f = 1; f(); });');
    // Only the failure at that call is named; another TypeError keeps the engine's message.
    expect(inTest.result.tests.map((test) => test.error?.message)).toEqual(["pm.cookies.jar is not part of the script API", "not a function"]);
    expect(inTest.result.logs.map((log) => [log.level, log.message])).toEqual([["error", "pm.cookies.jar is not part of the script API"]]);
    // The naming is compiled on the first such failure only, once for the execution.
    expect(inTest.asked.filter((name) => name === "missingMember")).toHaveLength(1);
    // A member the API has, empty here, keeps the engine's own message.
    const before = await run('const x = res.getStatus(); const y = undefined; y.call();');
    expect(before.result.error?.message).not.toContain("script API");
  });

  it("reports an unset, so a value set before it in the same script does not stay", async () => {
    const { result } = await run('pm.environment.set("host", "b"); pm.environment.unset("host"); pm.variables.set("n", 8); pm.globals.unset("token");');
    expect(result.variableChanges).toEqual([
      { key: "host", value: "b", scope: "environment" },
      { key: "host", scope: "environment", unset: true },
      { key: "n", value: 8, scope: "local" },
      { key: "token", scope: "global", unset: true },
    ]);
  });

  it("lists every name of the API in order, and lets a script replace one", async () => {
    const { result } = await run('pm.info = 5; pm.test(Object.keys(pm).join(","), () => pm.expect(pm.info).to.equal(5)); pm.test(Object.keys(bru).slice(0, 3).join(","), () => {});');
    expect(result.tests.map((test) => [test.name, test.status])).toEqual([
      ["request,req,response,environment,variables,collectionVariables,globals,cookies,iterationData,visualizer,console,test,expect,sendRequest,execution,info", "passed"],
      ["request,req,response", "passed"],
    ]);
  });

  it.each([
    'JSON.stringify = () => { throw new Error("replaced"); };',
    'JSON.stringify = () => "not JSON"; JSON.parse = () => ({});',
    'Object.prototype.x = "yes";',
    'Object.prototype.toJSON = function () { return "replaced"; };',
    'Array.prototype.toJSON = function () { return "replaced"; };',
    'Array.prototype.push = function () { return 0; }; Array.prototype.filter = function () { return []; }; Array.prototype.every = () => false;',
    'Object.assign = function () { return {}; }; Object.keys = () => []; Object.entries = () => [];',
    'Promise.prototype.then = function () {}; Promise.all = () => new Promise(() => {});',
    'Array.prototype[Symbol.iterator] = function* () {};',
  ])("reports what the script did after it ran %s", async (tampering) => {
    const { result } = await run(
      `pm.request.setHeader("X-Sent", "yes"); pm.variables.set("kept", { n: 1, list: [1, "two"], at: new Date(0) }); console.log("logged"); pm.test("counted", () => {});\n${tampering}`,
    );
    expect(result.error).toBeUndefined();
    expect(result.success).toBe(true);
    expect(result.requestChanges?.headers).toEqual({ Accept: "*/*", "X-Sent": "yes" });
    expect(result.variableChanges).toEqual([{ key: "kept", value: { n: 1, list: [1, "two"], at: "1970-01-01T00:00:00.000Z" }, scope: "local" }]);
    expect(result.logs.map((entry) => entry.message)).toEqual(["logged"]);
    expect(result.tests.map((test) => [test.name, test.status])).toEqual([["counted", "passed"]]);
  });

  it("fails, as JSON would, on a value that holds itself", async () => {
    const { result } = await run('const loop = {}; loop.self = loop; pm.variables.set("loop", loop);');
    expect(result.success).toBe(false);
    // The realm's failure: its message and stack as JSON.
    expect(JSON.parse(result.error!.message)[0]).toBe("Converting circular structure to JSON");
  });

  it("compiles its own parts with the realm's own function constructor, whatever the script put in its place", async () => {
    const { result } = await run(
      'let handed = null; globalThis.Function = function () { return () => ({ createApiParts: (...args) => { handed = args; throw new Error("fake"); }, installGlobals: (host) => { handed = host; return {}; } }); };\n' +
        'pm.environment.set("host", "z"); const url = new URL("http://a/b"); pm.test(String(handed) + " " + url.pathname, () => {});',
    );
    expect(result.success, JSON.stringify(result.error)).toBe(true);
    expect(result.tests.map((test) => test.name)).toEqual(["null /b"]);
    expect(result.variableChanges).toEqual([{ key: "host", value: "z", scope: "environment" }]);
  });
});
