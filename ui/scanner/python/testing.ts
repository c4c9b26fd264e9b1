/// <reference types="node" />
// The parser's modules read from disk, for tests and benchmarks outside the page.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { setGrammarSource } from "./pyast";
import type { GrammarBinaries } from "./pyast";

const NODE_MODULES = join(import.meta.dirname, "../../../node_modules");

/** The runtime's and the grammar's modules as the installed packages hold them. */
export function grammarFromDisk(): GrammarBinaries {
  return {
    // Copied into this realm's Uint8Array: the parser checks the type, and a test environment may give Buffer another one.
    runtime: new Uint8Array(readFileSync(join(NODE_MODULES, "web-tree-sitter/tree-sitter.wasm"))),
    grammar: new Uint8Array(readFileSync(join(NODE_MODULES, "tree-sitter-python/tree-sitter-python.wasm"))),
  };
}

export function useGrammarFromDisk(): void {
  setGrammarSource(async () => grammarFromDisk());
}

export const PYTHON_FIXTURES = join(import.meta.dirname, "fixtures");

/** The fixture sources below a folder, in name order; the two scripts that run Python on them are not among them. */
export function pythonFixtureFiles(folder = PYTHON_FIXTURES): string[] {
  return readdirSync(folder)
    .sort()
    .flatMap((name) => {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) return name === "__pycache__" ? [] : pythonFixtureFiles(path);
      return name.endsWith(".py") && !["dump_ast.py", "list_routes.py"].includes(name) ? [path] : [];
    });
}
