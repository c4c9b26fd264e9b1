// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { createTestTransport } from "./testTransport";
import type { HostEvent } from "./transport";

const ORIGIN = "http://127.0.0.1:43210";

// With its length, as the host answers: a long answer is read as a blob.
function jsonResponse(status: number, body: unknown): Response {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  return new Response(text, {
    status,
    headers: { "Content-Type": "application/json", "Content-Length": String(new TextEncoder().encode(text).length) },
  });
}

function transportWith(reply: () => Promise<Response>, search = "?token=t0k3n") {
  const fetch = vi.fn((_url: string, _init?: RequestInit) => reply());
  const transport = createTestTransport("t0k3n", { origin: ORIGIN, search, fetch: fetch as unknown as typeof globalThis.fetch });
  return { fetch, transport };
}

describe("the test transport", () => {
  it("posts the command, its arguments and the window label with the token header", async () => {
    const { fetch, transport } = transportWith(() => Promise.resolve(jsonResponse(200, { ok: true, value: { status: 200 } })), "?token=t0k3n&workspaceId=w-1");

    await expect(transport.invoke("execute_request", { payload: { url: "http://127.0.0.1:1/" } })).resolves.toEqual({ status: 200 });

    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe(`${ORIGIN}/ipc/invoke`);
    expect(init?.method).toBe("POST");
    expect(new Headers(init?.headers).get("X-Korvane-Token")).toBe("t0k3n");
    expect(JSON.parse(String(init?.body))).toEqual({
      cmd: "execute_request",
      args: { payload: { url: "http://127.0.0.1:1/" } },
      window: "workspace-w-1",
    });
  });

  // The body is written as UTF-8 bytes in two passes when it is not all ASCII; the second row runs out of
  // room in the middle of a run of surrogate pairs.
  it.each([
    { name: "escapes and characters of 1 to 4 bytes", body: `"\u2028\\ ${"x".repeat(300 * 1024)} é😀` },
    { name: "a long run of surrogate pairs", body: "😀".repeat(200 * 1024) + "." },
  ])("writes a long argument as JSON.stringify does and reads a long answer: $name", async ({ body }) => {
    const { fetch, transport } = transportWith(() => Promise.resolve(jsonResponse(200, { ok: true, value: { status: 200, body } })));
    const args = { payload: { url: "http://127.0.0.1:1/", body, headers: [{ key: "a", value: "b", enabled: true }], timeout_ms: null } };

    await expect(transport.invoke("execute_request", args)).resolves.toEqual({ status: 200, body });
    const sent = fetch.mock.calls[0]![1]?.body;
    expect(typeof sent === "string" ? sent : await (sent as Blob).text()).toBe(JSON.stringify({ cmd: "execute_request", args, window: "main" }));
  });

  const outcomes: Array<{ name: string; reply: () => Promise<Response>; expected: { resolves: unknown } | { rejects: string } }> = [
    { name: "a value of null resolves as null", reply: () => Promise.resolve(jsonResponse(200, { ok: true, value: null })), expected: { resolves: null } },
    { name: "a missing value resolves as null", reply: () => Promise.resolve(jsonResponse(200, { ok: true })), expected: { resolves: null } },
    {
      name: "a rejection carries the host's text unchanged",
      reply: () => Promise.resolve(jsonResponse(200, { ok: false, error: "Command plugin:window|hide not allowed by ACL" })),
      expected: { rejects: "Command plugin:window|hide not allowed by ACL" },
    },
    { name: "a refused token names the status", reply: () => Promise.resolve(new Response("", { status: 401 })), expected: { rejects: "The host refused plugin:app|name (HTTP 401)" } },
    { name: "a reply that is not JSON is an error", reply: () => Promise.resolve(jsonResponse(200, "<html>")), expected: { rejects: "The host answered plugin:app|name with a reply of unknown shape" } },
    { name: "a network failure rejects with its message", reply: () => Promise.reject(new TypeError("Failed to fetch")), expected: { rejects: "Failed to fetch" } },
  ];

  it.each(outcomes)("$name", async ({ reply, expected }) => {
    const { transport } = transportWith(reply);
    const call = transport.invoke("plugin:app|name", {});
    if ("resolves" in expected) await expect(call).resolves.toEqual(expected.resolves);
    else await expect(call).rejects.toBe(expected.rejects);
  });

  // A long success is left unread: the value's text exactly as the host wrote it, escapes and all.
  const long = `{"status":200,"body":"\\u00e9\\/${"x".repeat(300 * 1024)}"}`;
  const unread: Array<{ name: string; reply: () => Response; expected: { value: unknown } | { json: string } | { rejects: string } }> = [
    { name: "a long value comes as its own text", reply: () => jsonResponse(200, `{"ok":true,"value":${long}}`), expected: { json: long } },
    { name: "a short value comes read", reply: () => jsonResponse(200, { ok: true, value: { status: 204 } }), expected: { value: { status: 204 } } },
    { name: "a long rejection rejects with the host's text", reply: () => jsonResponse(200, { ok: false, error: "e".repeat(300 * 1024) }), expected: { rejects: "e".repeat(300 * 1024) } },
    { name: "a refused call names the status", reply: () => new Response("", { status: 403 }), expected: { rejects: "The host refused execute_request (HTTP 403)" } },
  ];

  it.each(unread)("leaving the answer unread: $name", async ({ reply, expected }) => {
    const { transport } = transportWith(() => Promise.resolve(reply()));
    const call = transport.invokeUnread("execute_request", { payload: {} });
    if ("rejects" in expected) return void (await expect(call).rejects.toBe(expected.rejects));
    const answer = await call;
    if ("value" in expected) expect(answer).toEqual(expected);
    else expect("json" in answer && typeof answer.json !== "string" ? await answer.json.text() : answer).toBe(expected.json);
  });

  it("reads host events from one event stream, by name, and skips messages that are not events", () => {
    const sources: FakeEventSource[] = [];
    class FakeEventSource {
      onmessage: ((message: MessageEvent) => void) | null = null;
      constructor(readonly url: string) {
        sources.push(this);
      }
    }
    const transport = createTestTransport("t0k3n", {
      origin: ORIGIN,
      search: "?token=t0k3n",
      fetch: vi.fn() as unknown as typeof fetch,
      EventSource: FakeEventSource as unknown as typeof EventSource,
    });
    const received: HostEvent[] = [];
    const stopResized = transport.listen("window:resized", (event) => received.push(event));
    transport.listen("sync", (event) => received.push(event));

    expect(sources).toHaveLength(1);
    expect(sources[0]!.url).toBe(`${ORIGIN}/ipc/events?token=t0k3n`);
    const send = (data: string) => sources[0]!.onmessage?.(new MessageEvent("message", { data }));
    send(JSON.stringify({ window: "main", event: "window:resized", payload: { width: 900, height: 600 } }));
    send("not json");
    send(JSON.stringify({ window: "main" }));
    send(JSON.stringify({ window: "main", event: "window:focus", payload: true }));
    // A null window addresses every window.
    send(JSON.stringify({ window: null, event: "sync", payload: 1 }));
    stopResized();
    send(JSON.stringify({ window: "main", event: "window:resized", payload: { width: 1, height: 1 } }));

    expect(received).toEqual([
      { window: "main", event: "window:resized", payload: { width: 900, height: 600 } },
      { window: "", event: "sync", payload: 1 },
    ]);
  });
});
