import { afterEach, describe, expect, it, vi } from "vitest";
import { closeWindowQuestion, mayCloseWindow } from "./windowCloseConsent";

const tab = (title: string, unsaved: boolean) => ({ title, unsaved });

describe("closing the window with unsaved tabs", () => {
  afterEach(() => vi.restoreAllMocks());

  it("asks nothing without unsaved tabs, names a single one and counts several", () => {
    const cases: [ReturnType<typeof tab>[], string | null][] = [
      [[], null],
      [[tab("Saved", false)], null],
      [[tab("Saved", false), tab("Edited", true)], "Discard unsaved changes to Edited?"],
      [[tab("One", true), tab("Saved", false), tab("Two", true), tab("Three", true)], "Discard unsaved changes to 3 tabs?"],
    ];
    for (const [tabs, question] of cases) expect(closeWindowQuestion(tabs)).toBe(question);
  });

  it("closes only on consent", () => {
    const confirm = vi.spyOn(window, "confirm");
    const tabs = [tab("One", true), tab("Two", true)];
    confirm.mockReturnValueOnce(false);
    expect(mayCloseWindow(tabs)).toBe(false);
    confirm.mockReturnValueOnce(true);
    expect(mayCloseWindow(tabs)).toBe(true);
    expect(confirm).toHaveBeenCalledWith("Discard unsaved changes to 2 tabs?");
    expect(mayCloseWindow([tab("Saved", false)])).toBe(true);
    expect(confirm).toHaveBeenCalledTimes(2);
  });
});
