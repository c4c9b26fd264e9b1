import { act, useEffect } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { lazyCodeEditor, PIECES_PER_TASK, PlainText, splitIntoPieces, STAND_IN_CHARS, type CodeEditorProps } from "./CodeEditor";

describe("plain text pieces", () => {
  it.each([
    ["a short text stays whole", "one\ntwo\n", 8, ["one\ntwo\n"]],
    ["pieces end after a line break", "aaaa\nbbbb\ncccc\n", 4, ["aaaa\n", "bbbb\n", "cccc\n"]],
    ["a long line is not cut", "x".repeat(20), 4, ["x".repeat(20)]],
    ["the empty text is one empty piece", "", 4, [""]],
  ])("%s", (_name, text, size, pieces) => {
    expect(splitIntoPieces(text, size)).toEqual(pieces);
  });

  it("draws a large text in pieces that together are the whole text", () => {
    const text = Array.from({ length: 20_000 }, (_, index) => `line ${index}`).join("\n");
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<pre data-plain-editor><PlainText value={text} /></pre>));
    const plain = container.querySelector("[data-plain-editor]")!;
    expect(plain.children.length).toBeGreaterThan(1);
    expect(plain.textContent).toBe(text);
    act(() => root.unmount());
  });

  it("draws a text of many pieces a share at a time until all of it is there", () => {
    vi.useFakeTimers();
    try {
      const line = `${"y".repeat(1023)}\n`;
      const text = line.repeat(32 * (PIECES_PER_TASK * 2 + 5));
      const container = document.createElement("div");
      const root = createRoot(container);
      act(() => root.render(<pre data-plain-editor><PlainText value={text} /></pre>));
      const plain = container.querySelector("[data-plain-editor]")!;
      expect(plain.children.length).toBe(PIECES_PER_TASK);
      expect(text.startsWith(plain.textContent!)).toBe(true);
      // Each task's pieces schedule the next task once drawn.
      for (let task = 0; task < 3; task++) act(() => vi.runOnlyPendingTimers());
      expect(plain.textContent).toBe(text);
      act(() => root.unmount());
    } finally {
      vi.useRealTimers();
    }
  });

  // The stand-in while the editor loads is only the text's beginning; where the editor cannot load, the
  // whole text is shown in its place.
  it.each([
    { name: "while the editor loads", load: () => new Promise<never>(() => {}), shown: (text: string) => text.slice(0, STAND_IN_CHARS) },
    { name: "when the editor fails to load", load: () => Promise.reject(new Error("no editor")), shown: (text: string) => text },
  ])("shows a long read-only text plainly $name", async ({ load, shown }) => {
    const failure = vi.spyOn(console, "error").mockImplementation(() => {});
    const Editor = lazyCodeEditor(load);
    const text = Array.from({ length: 5_000 }, (_, index) => `line ${index}`).join("\n");
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => root.render(<Editor value={text} language="plaintext" theme="vs" readOnly />));
    expect(container.querySelector("[data-plain-editor]")!.textContent).toBe(shown(text));
    act(() => root.unmount());
    failure.mockRestore();
  });
});

describe("the editor once loaded", () => {
  let mounts = 0;
  function Loaded({ value }: CodeEditorProps) {
    useEffect(() => void mounts++, []);
    return <div data-loaded-editor>{value}</div>;
  }

  it("draws an editor asked for after the load at once, without the stand-in first", async () => {
    const Editor = lazyCodeEditor(() => Promise.resolve({ default: Loaded }));
    await Editor.preload();
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Editor value="{}" language="json" theme="vs" readOnly />));
    expect(container.querySelector("[data-loaded-editor]")?.textContent).toBe("{}");
    expect(container.querySelector("[data-plain-editor]")).toBeNull();
    act(() => root.unmount());
  });

  it("keeps an editor drawn while loading when it is drawn again after the load", async () => {
    let done = (_module: { default: typeof Loaded }) => {};
    const Editor = lazyCodeEditor(() => new Promise((resolve) => (done = resolve)));
    const container = document.createElement("div");
    const root = createRoot(container);
    mounts = 0;
    await act(async () => root.render(<Editor value="a" language="json" theme="vs" readOnly />));
    expect(container.querySelector("[data-plain-editor]")?.textContent).toBe("a");
    await act(async () => done({ default: Loaded }));
    await act(async () => root.render(<Editor value="b" language="json" theme="vs" readOnly />));
    expect(container.querySelector("[data-loaded-editor]")?.textContent).toBe("b");
    expect(mounts).toBe(1);
    act(() => root.unmount());
  });
});
