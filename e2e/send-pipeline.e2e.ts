import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ensureDefaultWorkspace } from "../ui/foundation/db";
import { createFormDataField, createGraphqlBody, createRequestDraft, type FolderRecord, type RequestDraft } from "../ui/foundation/model";
import { initDraft, updateDraft, type StoredResponse } from "../ui/foundation/store";
import type { AppStore } from "../ui/foundation/appStore";
import { makeTestStore } from "../ui/foundation/appStore/testStore";
import { loadCookies, upsertJarCookie } from "../ui/requests/cookies";
import { addEnvironment, setActiveGlobalEnvironment } from "../ui/requests/environments";
import { scriptRunner } from "../ui/requests/scriptRunner";
import { QUERY_CAPABILITIES_KEY } from "../ui/requests/queryMethod/capability";
import { sendRequest } from "../ui/requests/send";
import { startDataHost, type DataHost } from "./support/data-host";
import { closedPort, listenOnLoopback, readBody } from "./support/loopback.mjs";
import { MemoryStorage } from "./support/node-page.mjs";

/*
 * Sends through the whole pipeline in Node, against the real host over the
 * test transport and a loopback server that echoes what it received.
 */

interface Echo {
  method: string;
  url: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

let host: DataHost;
let server: Server;
let origin: string;

function echoServer(): Server {
  return createServer(async (request, response) => {
    const body = await readBody(request);
    if (request.url === "/login") {
      response.writeHead(200, { "set-cookie": "session=s3cr3t; Path=/; HttpOnly", "content-type": "text/plain" }).end("welcome");
      return;
    }
    if (request.url === "/search" && request.method === "QUERY") {
      response.writeHead(405, { allow: "GET, POST" }).end();
      return;
    }
    const echo: Echo = { method: request.method ?? "", url: request.url ?? "", headers: request.headers, body };
    response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(echo));
  });
}

beforeAll(async () => {
  host = await startDataHost();
  server = echoServer();
  origin = await listenOnLoopback(server);
  vi.stubGlobal("localStorage", new MemoryStorage());
  // Named through a variable: the requests registration pulls in its views, which this project does not compile.
  const registration = "../ui/requests/register";
  await import(/* @vite-ignore */ registration);
  await ensureDefaultWorkspace();
});

afterAll(async () => {
  await new Promise((resolve) => server?.close(resolve));
  await host?.stop();
});

const row = (key: string, value: string, enabled = true) => ({ id: `${key}-${value}`, key, value, enabled });

const folders: FolderRecord[] = [
  {
    id: "col-api", workspace_id: "default-workspace", parent_id: null, name: "API", sort_order: 0, created_at: 1, updated_at: 1,
    headers_json: JSON.stringify([row("X-Team", "platform"), row("X-Shared", "collection")]),
    auth_type: "bearer",
    auth_json: JSON.stringify({ type: "bearer", bearer: { token: "t0ken-123" } }),
  },
  {
    id: "fld-users", workspace_id: "default-workspace", parent_id: "col-api", name: "Users", sort_order: 0, created_at: 1, updated_at: 1,
    headers_json: JSON.stringify([row("X-Shared", "folder")]),
  },
];

let store: AppStore;
let tabCounter = 0;

beforeEach(async () => {
  const initial = makeTestStore();
  store = makeTestStore({ ...initial.getState(), collections: { ...initial.getState().collections, folders } });
  await store.dispatch(loadCookies());
});

async function send(changes: Partial<RequestDraft>, tabId = `tab-${(tabCounter += 1)}`) {
  store.dispatch(initDraft({ tabId, request: { ...createRequestDraft("Echo"), url: `${origin}/echo`, ...changes } }));
  const action = await store.dispatch(sendRequest(tabId));
  return { action, tabId, response: store.getState().response.responses[tabId] as StoredResponse };
}

const echoOf = (response: StoredResponse) => JSON.parse(response.body) as Echo;

describe("a send through the pipeline", () => {
  it.each([
    { bodyType: "json" as const, body: '{"name":"Ada"}', contentType: undefined, received: '{"name":"Ada"}' },
    { bodyType: "raw" as const, body: "plain words", contentType: undefined, received: "plain words" },
    {
      bodyType: "graphql" as const,
      graphql: createGraphqlBody("{ users { id } }"),
      contentType: "application/json",
      received: `"query": "{ users { id } }"`,
    },
    {
      bodyType: "form-data" as const,
      formDataFields: [{ ...createFormDataField(), key: "note", value: "hello" }],
      contentType: "multipart/form-data",
      received: 'name="note"',
    },
  ])("carries the folder headers, the inherited bearer token, the jar's cookies and a $bodyType body", async ({ contentType, received, ...changes }) => {
    await store.dispatch(upsertJarCookie({ domain: "127.0.0.1", name: "theme", value: "dark", path: "/" }));
    const { action, response } = await send({
      method: "POST",
      collectionId: "fld-users",
      auth: { type: "inherit" },
      headers: [row("X-Own", "mine"), row("X-Off", "no", false)],
      ...changes,
    });
    expect(action.meta.requestStatus).toBe("fulfilled");
    const echo = echoOf(response);
    expect(echo.method).toBe("POST");
    expect(echo.headers).toMatchObject({ "x-team": "platform", "x-shared": "folder", "x-own": "mine", authorization: "Bearer t0ken-123", cookie: "theme=dark" });
    expect(echo.headers["x-off"]).toBeUndefined();
    if (contentType) expect(String(echo.headers["content-type"])).toContain(contentType);
    expect(echo.body).toContain(received);
  });

  it("writes a history row with both snapshots and a network-log entry", async () => {
    const { tabId, response } = await send({ name: "History probe", url: `${origin}/echo/history`, params: [row("id", "7")] });
    expect(response.status).toBe(200);
    const rows = await vi.waitFor(() => {
      const found = host.sqlite("SELECT * FROM history WHERE url LIKE '%/echo/history'");
      expect(found).toHaveLength(1);
      return found;
    });
    const stored = rows[0];
    expect(stored).toMatchObject({ method: "GET", url: `${origin}/echo/history`, status_code: 200, duration_ms: response.duration_ms, response_size: response.size_bytes });
    expect(JSON.parse(String(stored.request_snapshot_json))).toMatchObject({ name: "History probe", params: [row("id", "7")] });
    const snapshot = JSON.parse(String(stored.response_snapshot_json));
    expect(snapshot.body).toBe(response.body);
    expect(snapshot.query_support).toBeUndefined();
    expect(store.getState().networkLog.entries[0]).toMatchObject({ tabId, method: "GET", statusCode: 200, sizeBytes: response.size_bytes, path: "/echo/history" });
  });

  it("stores status 0 with the host's category for a port nobody listens on, and records it in history", async () => {
    const port = await closedPort();
    const { action, response } = await send({ url: `http://127.0.0.1:${port}/gone` });
    expect(action.meta.requestStatus).toBe("fulfilled");
    expect(response).toMatchObject({ status: 0, status_text: "Request Failed" });
    expect(response.error).toContain(`127.0.0.1:${port}`);
    await vi.waitFor(() => expect(host.sqlite(`SELECT status_code FROM history WHERE url LIKE '%:${port}/gone'`)).toEqual([{ status_code: 0 }]));
  });

  it("percent-encodes parameter values holding a space, &, = and {", async () => {
    const { response } = await send({ params: [row("q", "a b&c=d{e}"), row("x y", "1")] });
    expect(echoOf(response).url).toBe("/echo?q=a%20b%26c%3Dd%7Be%7D&x%20y=1");
  });

  it("stops a URL with an unresolved reference before anything is sent, showing why", async () => {
    const { action, response } = await send({ url: `${origin}/{{nowhere}}` });
    expect(action).toMatchObject({ meta: { requestStatus: "rejected" }, payload: "Unresolved variable(s) in URL: {{nowhere}}" });
    expect(response).toMatchObject({ status: 0, status_text: "Error", body: "Unresolved variable(s) in URL: {{nowhere}}" });
  });

  it("takes a Set-Cookie into the jar and sends the cookie on the next request", async () => {
    await send({ url: `${origin}/login` });
    expect(host.sqlite("SELECT domain, name, value, path, http_only FROM cookies WHERE name = 'session'")).toEqual([
      { domain: "127.0.0.1", name: "session", value: "s3cr3t", path: "/", http_only: 1 },
    ]);
    const { response } = await send({ url: `${origin}/echo/me` });
    expect(String(echoOf(response).headers.cookie)).toContain("session=s3cr3t");
  });

  it("records that a server rejects QUERY and gets the answer when the request is sent again as POST", async () => {
    const tabId = "query-tab";
    const { response } = await send({ method: "QUERY", url: `${origin}/search`, bodyType: "json", body: '{"q":"ada"}' }, tabId);
    expect(response.status).toBe(405);
    const capability = { host: `127.0.0.1:${new URL(origin).port}`, status: "rejected", allowedMethods: ["GET", "POST"], lastStatusCode: 405 };
    expect(response.query_support).toMatchObject(capability);
    expect(JSON.parse(localStorage.getItem(QUERY_CAPABILITIES_KEY) ?? "{}")[capability.host]).toMatchObject(capability);

    // What the response view's "→ POST" does: the same request, body kept, as POST.
    store.dispatch(updateDraft({ tabId, changes: { method: "POST" } }));
    await store.dispatch(sendRequest(tabId));
    const retried = store.getState().response.responses[tabId] as StoredResponse;
    expect(echoOf(retried)).toMatchObject({ method: "POST", body: '{"q":"ada"}' });
  });

  it("resolves the active environment and saves a script's variable and cookie changes", async () => {
    const created = await store.dispatch(addEnvironment({ name: "Dev", variables: [row("base", origin)] }));
    const environment = created.payload as { id: string };
    await store.dispatch(setActiveGlobalEnvironment(environment.id));
    // Stands in for the script worker: what a pre-request script setting a variable and a cookie reports.
    vi.spyOn(scriptRunner, "runPipeline").mockImplementationOnce(async (input) => ({
      variables: input.variables,
      request: input.request,
      aborted: false,
      timeline: [{ stage: "pre-request", durationMs: 1, success: true }],
      preRequest: {
        success: true,
        aborted: false,
        logs: [],
        tests: [],
        variableChanges: [{ key: "token", value: "from-script", scope: "environment" }],
        cookieChanges: [{ name: "flavour", value: "mint" }],
      },
    }));
    const { response } = await send({ url: "{{base}}/echo/env" });
    expect(echoOf(response).url).toBe("/echo/env");

    const [stored] = host.sqlite(`SELECT variables_json FROM environments WHERE id = '${environment.id}'`);
    expect(JSON.parse(String(stored.variables_json)).map((variable: { key: string; value: string }) => [variable.key, variable.value])).toEqual([
      ["base", origin],
      ["token", "from-script"],
    ]);
    expect(host.sqlite("SELECT domain, path, value FROM cookies WHERE name = 'flavour'")).toEqual([{ domain: "127.0.0.1", path: "/", value: "mint" }]);
    const { response: next } = await send({ url: "{{base}}/echo/again" });
    expect(String(echoOf(next).headers.cookie)).toContain("flavour=mint");
  });
});
