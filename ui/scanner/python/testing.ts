/// <reference types="node" />
// The parser's modules read from disk, for tests and benchmarks outside the page.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { setGrammarSource } from "./pyast";

const NODE_MODULES = join(import.meta.dirname, "../../../node_modules");

export function useGrammarFromDisk(): void {
  setGrammarSource(async () => ({
    // Copied into this realm's Uint8Array: the parser checks the type, and a test environment may give Buffer another one.
    runtime: new Uint8Array(readFileSync(join(NODE_MODULES, "web-tree-sitter/tree-sitter.wasm"))),
    grammar: new Uint8Array(readFileSync(join(NODE_MODULES, "tree-sitter-python/tree-sitter-python.wasm"))),
  }));
}
