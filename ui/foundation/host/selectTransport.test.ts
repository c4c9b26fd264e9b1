// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { NO_HOST_ERROR, selectTransport, type HostEnvironment } from "./selectTransport";

const bridge = { invoke: vi.fn(() => Promise.resolve(null)), listen: vi.fn(() => () => {}) };
const fetchStub = vi.fn() as unknown as typeof fetch;

describe("selectTransport", () => {
  const cases: Array<{ name: string; global: HostEnvironment["global"]; search: string; kind: string; label: string }> = [
    { name: "a desktop window uses the web-view bridge", global: { __KORVANE_BRIDGE__: bridge, fetch: fetchStub }, search: "", kind: "bridge", label: "main" },
    // A token only means something to the loopback test host.
    { name: "the bridge wins over a token in the address", global: { __KORVANE_BRIDGE__: bridge, fetch: fetchStub }, search: "?token=abc", kind: "bridge", label: "main" },
    { name: "a page opened at /?token=… uses the test transport", global: { fetch: fetchStub }, search: "?token=abc", kind: "test", label: "main" },
    { name: "a workspace window is labelled after its workspace", global: { fetch: fetchStub }, search: "?token=abc&workspaceId=ws1", kind: "test", label: "workspace-ws1" },
    { name: "an empty token does not count", global: { fetch: fetchStub }, search: "?token=", kind: "none", label: "main" },
    { name: "a bridge object without invoke does not count", global: { __KORVANE_BRIDGE__: { listen: bridge.listen }, fetch: fetchStub }, search: "", kind: "none", label: "main" },
    { name: "a plain browser has no host", global: { fetch: fetchStub }, search: "?workspaceId=ws2", kind: "none", label: "workspace-ws2" },
  ];

  it.each(cases)("$name", ({ global, search, kind, label }) => {
    const transport = selectTransport({ global, location: { origin: "http://127.0.0.1:5000", search } });
    expect(transport.kind).toBe(kind);
    expect(transport.windowLabel).toBe(label);
  });

  it("takes the window label the desktop host gives its bridge", () => {
    const transport = selectTransport({
      global: { __KORVANE_BRIDGE__: { ...bridge, windowLabel: "workspace-42" } },
      location: { origin: "korvane://localhost", search: "" },
    });
    expect(transport.windowLabel).toBe("workspace-42");
  });

  it("fails every call at once with a plain text outside the host", async () => {
    const transport = selectTransport({ global: { fetch: fetchStub }, location: { origin: "http://example.test", search: "" } });
    await expect(transport.invoke("plugin:window|show", { label: "main" })).rejects.toBe(NO_HOST_ERROR);
    await expect(transport.invoke("execute_request", { payload: {} })).rejects.toBe(NO_HOST_ERROR);
    expect(fetchStub).not.toHaveBeenCalled();
  });
});
