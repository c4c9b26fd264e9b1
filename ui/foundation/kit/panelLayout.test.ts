import { beforeEach, describe, expect, it } from "vitest";
import { panelLayoutKey, readPanelLayout, writePanelLayout } from "./panelLayout";

const ids = ["sidebar", "main"] as const;

beforeEach(() => localStorage.clear());

describe("remembered panel layouts", () => {
  it("keys each group by prefix, group id and panel ids joined by colons", () => {
    expect(panelLayoutKey("korvane-sidebar", ids)).toBe("korvane-panels:korvane-sidebar:sidebar:main");
  });

  it("reads back what was written", () => {
    writePanelLayout("korvane-sidebar", ids, { sidebar: 22.5, main: 77.5 });
    expect(readPanelLayout("korvane-sidebar", ids)).toEqual({ sidebar: 22.5, main: 77.5 });
  });

  it.each([
    ["text that is not JSON", "{sidebar: 20"],
    ["a list", "[20, 80]"],
    ["null", "null"],
    ["a size that is not a number", '{"sidebar":"20","main":80}'],
    ["a missing panel", '{"sidebar":20}'],
    ["a panel of another layout", '{"sidebar":20,"main":70,"tools":10}'],
    ["a size beyond the group", '{"sidebar":140,"main":-40}'],
  ])("falls back to the defaults for %s", (_, stored) => {
    localStorage.setItem(panelLayoutKey("korvane-sidebar", ids), stored);
    expect(readPanelLayout("korvane-sidebar", ids)).toBeUndefined();
  });

  it("falls back to the defaults when nothing is stored or storage refuses", () => {
    expect(readPanelLayout("korvane-sidebar", ids)).toBeUndefined();
    const refusing = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } } as unknown as Storage;
    expect(readPanelLayout("korvane-sidebar", ids, refusing)).toBeUndefined();
    expect(() => writePanelLayout("korvane-sidebar", ids, { sidebar: 1, main: 99 }, refusing)).not.toThrow();
  });
});
