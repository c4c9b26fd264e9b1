import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { lazyCodeEditor, splitIntoPieces } from "./CodeEditor";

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
    // An editor that never loads leaves the plain stand-in on screen.
    const Editor = lazyCodeEditor(() => new Promise(() => {}));
    const text = Array.from({ length: 20_000 }, (_, index) => `line ${index}`).join("\n");
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Editor value={text} language="plaintext" theme="vs" readOnly />));
    const plain = container.querySelector("[data-plain-editor]")!;
    expect(plain.children.length).toBeGreaterThan(1);
    expect(plain.textContent).toBe(text);
    act(() => root.unmount());
  });
});
