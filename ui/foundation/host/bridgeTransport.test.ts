import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BridgeEventMessage, KorvaneBridge } from "./bridgeTransport";

// A stand-in for what the desktop host injects: it records each call,
// answers from a table of values (or rejects with a text) and hands events
// to the listeners of their name, as the host does for its window. With
// `asText` it also offers invokeText, which takes and gives JSON text.
function installBridgeOf(answers: Record<string, unknown> = {}, { asText = false } = {}) {
  const calls: Array<{ cmd: string; args: unknown }> = [];
  const listeners = new Map<string, Set<(message: BridgeEventMessage) => void>>();
  const answer = (cmd: string) => {
    const value = cmd in answers ? answers[cmd] : null;
    return isRejection(value) ? Promise.reject(value.reject) : Promise.resolve(value);
  };
  const bridge: KorvaneBridge = {
    windowLabel: "main",
    invoke: (cmd, args) => {
      // What crosses the bridge is JSON; a copy catches arguments that are not.
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      return answer(cmd);
    },
    listen: (event, handler) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  };
  if (asText) {
    bridge.invoke = () => Promise.reject("invoke called where invokeText serves");
    bridge.invokeText = (cmd, argsText) => {
      calls.push({ cmd, args: JSON.parse(argsText) });
      return answer(cmd).then((value) => JSON.stringify(value));
    };
  }
  window.__KORVANE_BRIDGE__ = bridge;
  window.__KORVANE_DESKTOP__ = true;
  const dispatch = (message: BridgeEventMessage) => listeners.get(message.event)?.forEach((handler) => handler(message));
  return { calls, dispatch };
}

const rejection = (text: string) => ({ reject: text });
function isRejection(value: unknown): value is { reject: string } {
  return typeof value === "object" && value !== null && "reject" in value;
}

// The transport is picked once per page, so every test loads a fresh copy of the module.
async function loadHost() {
  vi.resetModules();
  return import("./index");
}

beforeEach(() => {
  delete window.__KORVANE_BRIDGE__;
  delete window.__KORVANE_DESKTOP__;
});
afterEach(() => {
  delete window.__KORVANE_BRIDGE__;
  delete window.__KORVANE_DESKTOP__;
});

// The page's bridge offers invokeText; a bridge without it is still served through invoke.
describe.each([
  { bridgeKind: "a bridge taking JSON text", asText: true },
  { bridgeKind: "a bridge taking values", asText: false },
])("host calls over the web-view bridge, $bridgeKind", ({ asText }) => {
  const installBridge = (answers: Record<string, unknown> = {}) => installBridgeOf(answers, { asText });

  it("sends each command with its argument object and gives back the host's value", async () => {
    const { calls } = installBridge({
      get_system_stats: { cpuPercent: 1.5, memoryMb: 40, uptimeSecs: 0, pid: 7 },
      "plugin:app|version": "0.1.1",
    });
    const host = await loadHost();

    expect(host.isDesktopHost()).toBe(true);
    expect(host.hostTransportKind()).toBe("bridge");
    await expect(host.getSystemStats()).resolves.toEqual({ cpuPercent: 1.5, memoryMb: 40, uptimeSecs: 0, pid: 7 });
    await expect(host.appClient.getVersion()).resolves.toBe("0.1.1");
    await host.executeRequest({ method: "GET", url: "http://127.0.0.1:9/", headers: [], body_type: "none", ignore_ssl: false });

    expect(calls).toEqual([
      { cmd: "get_system_stats", args: {} },
      { cmd: "plugin:app|version", args: {} },
      { cmd: "execute_request", args: { payload: { method: "GET", url: "http://127.0.0.1:9/", headers: [], body_type: "none", ignore_ssl: false } } },
    ]);
  });

  it("passes a rejection on as the host's plain text", async () => {
    installBridge({ "plugin:window|hide": rejection("Command plugin:window|hide not allowed by ACL") });
    const host = await loadHost();
    await expect(host.invoke("plugin:window|hide", { label: "main" })).rejects.toBe("Command plugin:window|hide not allowed by ACL");
  });

  it("carries a long argument and a long answer unchanged", async () => {
    const body = `"\u2028\\ ${"x".repeat(300 * 1024)} é😀`;
    const { calls } = installBridge({ execute_request: { status: 200, body } });
    const host = await loadHost();
    const payload = { method: "POST", url: "http://127.0.0.1:9/", headers: [], body, body_type: "raw", ignore_ssl: false };
    await expect(host.executeRequest(payload)).resolves.toEqual({ status: 200, body });
    expect(calls).toEqual([{ cmd: "execute_request", args: { payload } }]);
  });

  it("leaves a long answer unread as its JSON text and gives a short one read", async () => {
    const body = `"\u2028\\ ${"x".repeat(300 * 1024)} é😀`;
    installBridge({ execute_request: { status: 200, body }, "plugin:app|version": "0.1.1", "plugin:window|hide": rejection("not allowed") });
    const host = await loadHost();
    const long = await host.invokeUnread("execute_request", { payload: {} });
    // A bridge that only gives values has no text to leave unread.
    expect("json" in long ? JSON.parse(long.json as string) : long.value).toEqual({ status: 200, body });
    expect("json" in long).toBe(asText);
    await expect(host.invokeUnread("plugin:app|version")).resolves.toEqual({ value: "0.1.1" });
    await expect(host.invokeUnread("plugin:window|hide")).rejects.toBe("not allowed");
  });

  it("addresses window commands by the window's label and toggles through the permitted internal command", async () => {
    const { calls } = installBridge({ "plugin:window|is_maximized": true });
    const host = await loadHost();
    const current = host.getCurrentWindow();

    await current.show();
    await current.setFocus();
    await current.toggleMaximize();
    await expect(current.isMaximized()).resolves.toBe(true);

    expect(calls).toEqual([
      { cmd: "plugin:window|show", args: { label: "main" } },
      { cmd: "plugin:window|set_focus", args: { label: "main" } },
      { cmd: "plugin:window|internal_toggle_maximize", args: { label: "main" } },
      { cmd: "plugin:window|is_maximized", args: { label: "main" } },
    ]);
  });

  it("delivers events about this window and about every window, and not those of other windows", async () => {
    const { dispatch } = installBridge();
    const host = await loadHost();
    const sizes: unknown[] = [];
    const stop = host.getCurrentWindow().onResized((size) => sizes.push(size));

    dispatch({ window: "main", event: host.WINDOW_RESIZED, payload: { width: 1000, height: 700 } });
    dispatch({ window: "workspace-9", event: host.WINDOW_RESIZED, payload: { width: 1, height: 1 } });
    dispatch({ window: "", event: host.WINDOW_RESIZED, payload: { width: 1200, height: 800 } });
    stop();
    dispatch({ window: "main", event: host.WINDOW_RESIZED, payload: { width: 5, height: 5 } });

    expect(sizes).toEqual([
      { width: 1000, height: 700 },
      { width: 1200, height: 800 },
    ]);
  });

  it("creates a web-view window with the options under `options`, or fails with the host's text", async () => {
    const { calls } = installBridge({
      "plugin:webview|create_webview_window": null,
    });
    const host = await loadHost();
    const options = { label: "workspace-7", url: "korvane://localhost/?workspaceId=7", title: "Korvane — Team", width: 1400, height: 900 };

    await expect(host.createWebviewWindow(options)).resolves.toMatchObject({ label: "workspace-7" });
    expect(calls).toEqual([{ cmd: "plugin:webview|create_webview_window", args: { options } }]);
  });

  it("fails a web-view window with the host's text when it cannot be made", async () => {
    installBridge({ "plugin:webview|create_webview_window": rejection("a window with label workspace-3 already exists") });
    const host = await loadHost();
    await expect(host.createWebviewWindow({ label: "workspace-3", url: "/" })).rejects.toBe("a window with label workspace-3 already exists");
  });
});

describe("host calls in a plain browser", () => {
  it("fail at once, and toggling the developer tools does nothing", async () => {
    const host = await loadHost();
    expect(host.isDesktopHost()).toBe(false);
    await expect(host.getSystemStats()).rejects.toBe(host.NO_HOST_ERROR);
    await expect(host.getCurrentWindow().show()).rejects.toBe(host.NO_HOST_ERROR);
    await expect(host.toggleDevtools()).resolves.toBeNull();
  });
});
