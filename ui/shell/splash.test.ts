import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dismissSplash, setSplashStatus, waitTwoFrames } from "./splash";

function mountSplash(): HTMLElement {
  document.body.innerHTML = `
    <div id="app-splash" role="status" aria-busy="true" aria-live="polite">
      <p id="app-splash-status">Starting up…</p>
    </div>
    <div id="root"></div>`;
  return document.getElementById("app-splash")!;
}

describe("setSplashStatus", () => {
  it("replaces the status line's text", () => {
    mountSplash();
    setSplashStatus("Loading workspace…");
    expect(document.getElementById("app-splash-status")!.textContent).toBe("Loading workspace…");
  });

  it("does nothing on a page without the splash", () => {
    document.body.innerHTML = `<div id="root"></div>`;
    expect(() => setSplashStatus("Almost ready…")).not.toThrow();
    expect(document.body.textContent).toBe("");
  });
});

describe("dismissSplash", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("marks the splash as leaving at once and removes it 200 ms later", async () => {
    const splash = mountSplash();
    let settled = false;
    const done = dismissSplash().then(() => {
      settled = true;
    });

    expect(splash.getAttribute("aria-busy")).toBe("false");
    expect(splash.classList.contains("app-splash-exit")).toBe(true);

    await vi.advanceTimersByTimeAsync(199);
    expect(document.getElementById("app-splash")).not.toBeNull();
    expect(settled).toBe(false);

    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(document.getElementById("app-splash")).toBeNull();
    // The interface's root is a sibling and stays.
    expect(document.getElementById("root")).not.toBeNull();
  });

  it("resolves at once when there is no splash", async () => {
    document.body.innerHTML = "";
    await expect(dismissSplash()).resolves.toBeUndefined();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("waitTwoFrames", () => {
  it("resolves in the second animation frame after the call, not the first", async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    const runFrame = async () => {
      const pending = frames.splice(0);
      pending.forEach((callback) => callback(performance.now()));
      await Promise.resolve();
    };

    let resolved = false;
    void waitTwoFrames().then(() => {
      resolved = true;
    });

    await runFrame();
    expect(resolved).toBe(false);
    await runFrame();
    expect(resolved).toBe(true);
  });
});
