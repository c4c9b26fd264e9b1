// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { InputUndoHistory } from "./undoHistory";

// A field that takes whatever the history passes on, as a controlled input's owner would.
function field(initial = "") {
  const field = { value: initial, history: null as unknown as InputUndoHistory };
  field.history = new InputUndoHistory(initial, (text) => {
    field.value = text;
    field.history.observe(text);
  });
  return field;
}

const type = (target: ReturnType<typeof field>, text: string) => {
  for (const character of text) target.history.pushChange(target.value + character);
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a field's undo history", () => {
  it("undoes a burst of typing in one step and redoes it", () => {
    const target = field("a");
    type(target, "bcd");
    vi.advanceTimersByTime(100);
    expect(target.history.undo()).toBe(true);
    expect(target.value).toBe("a");
    expect(target.history.redo()).toBe(true);
    expect(target.value).toBe("abcd");
    expect(target.history.redo()).toBe(false);
  });

  it("makes separate steps of keystrokes further apart than the burst window", () => {
    const target = field();
    type(target, "ab");
    vi.advanceTimersByTime(400);
    type(target, "c");
    vi.advanceTimersByTime(399);
    type(target, "d");
    vi.advanceTimersByTime(400);
    target.history.undo();
    expect(target.value).toBe("ab");
    target.history.undo();
    expect(target.value).toBe("");
    expect(target.history.undo()).toBe(false);
  });

  it("keeps only the last 100 steps", () => {
    const target = field("0");
    for (let edit = 1; edit <= 101; edit++) {
      target.history.pushChange(String(edit));
      vi.advanceTimersByTime(400);
    }
    let undone = 0;
    while (target.history.undo()) undone++;
    expect(undone).toBe(100);
    expect(target.value).toBe("1");
  });

  it("treats a value set from outside as its own step and drops an open burst", () => {
    const target = field("x");
    type(target, "yz");
    target.value = "replaced";
    target.history.observe("replaced");
    vi.advanceTimersByTime(400);
    target.history.undo();
    expect(target.value).toBe("xyz");
    // The burst was dropped, not committed: there is no step back to "x".
    expect(target.history.undo()).toBe(false);
  });

  it("clears the redo list when new typing is committed", () => {
    const target = field("a");
    type(target, "b");
    target.history.undo();
    type(target, "c");
    vi.advanceTimersByTime(400);
    expect(target.history.redo()).toBe(false);
    expect(target.value).toBe("ac");
  });

  it("passes text straight on and undoes nothing when disabled", () => {
    const changes: string[] = [];
    const history = new InputUndoHistory("", (text) => changes.push(text), { enabled: false });
    history.pushChange("a");
    history.pushChange("a");
    expect(changes).toEqual(["a", "a"]);
    expect(history.undo()).toBe(false);
  });
});
