import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useThemeClass, type ThemeSetting } from "./useThemeClass";

// A controllable "(prefers-color-scheme: dark)" query.
function stubColourScheme(initiallyDark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: initiallyDark,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", (text: string) => {
    expect(text).toBe("(prefers-color-scheme: dark)");
    return query;
  });
  return {
    listenerCount: () => listeners.size,
    set(dark: boolean) {
      query.matches = dark;
      listeners.forEach((listener) => listener({ matches: dark } as MediaQueryListEvent));
    },
  };
}

function Probe({ theme }: { theme: ThemeSetting }) {
  useThemeClass(theme);
  return null;
}

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
const isDark = () => document.documentElement.classList.contains("dark");
const render = (theme: ThemeSetting) => act(() => root.render(<Probe theme={theme} />));

beforeEach(() => {
  document.documentElement.className = "";
  root = createRoot(document.createElement("div"));
});
afterEach(() => act(() => root.unmount()));

describe("useThemeClass", () => {
  it("follows the system preference live under the theme system", async () => {
    const scheme = stubColourScheme(false);
    await render("system");
    expect(isDark()).toBe(false);

    act(() => scheme.set(true));
    expect(isDark()).toBe(true);
    act(() => scheme.set(false));
    expect(isDark()).toBe(false);
  });

  it("stops following the system once an explicit theme is chosen", async () => {
    const scheme = stubColourScheme(true);
    await render("system");
    expect(isDark()).toBe(true);

    await render("light");
    expect(isDark()).toBe(false);
    expect(scheme.listenerCount()).toBe(0);
    act(() => scheme.set(true));
    expect(isDark()).toBe(false);

    await render("dark");
    expect(isDark()).toBe(true);
  });
});
