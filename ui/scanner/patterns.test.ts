// @vitest-environment node
/// <reference types="node" />
// Every regular expression of the scanners is checked for catastrophic
// backtracking: patterns run over text from other people's projects, so one
// that backtracks exponentially would hang a scan. The literals are read
// from the sources themselves, so a pattern added later is checked too.
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { parse } from "@babel/parser";
import { describe, expect, it } from "vitest";

// The pure-JavaScript checker: the native one is not installed everywhere.
process.env.RECHECK_BACKEND ??= "pure";

const root = import.meta.dirname;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

interface Pattern {
  where: string;
  source: string;
  flags: string;
}

function literalPatterns(): Pattern[] {
  const found: Pattern[] = [];
  for (const file of sourceFiles(root)) {
    const ast = parse(readFileSync(file, "utf8"), { sourceType: "module", plugins: file.endsWith(".tsx") ? ["typescript", "jsx"] : ["typescript"] });
    const visit = (node: unknown): void => {
      if (Array.isArray(node)) return node.forEach(visit);
      if (typeof node !== "object" || node === null) return;
      const record = node as { type?: string; pattern?: string; flags?: string; loc?: { start: { line: number } } };
      if (record.type === "RegExpLiteral") {
        found.push({ where: `${relative(root, file)}:${record.loc?.start.line}`, source: record.pattern!, flags: record.flags ?? "" });
      }
      for (const [key, value] of Object.entries(node)) if (key !== "loc") visit(value);
    };
    visit(ast.program);
  }
  return found;
}

const patterns: Pattern[] = literalPatterns();

describe("scanner patterns", () => {
  it("finds the pattern tables", () => {
    expect(patterns.length).toBeGreaterThan(30);
    expect(patterns.some((pattern) => pattern.where.startsWith("java/"))).toBe(true);
  });

  // Each distinct pattern is checked once, with the file it first stands in;
  // one test per file keeps each test's share of a slow machine bounded.
  const byFile = new Map<string, Pattern[]>();
  const checked = new Set<string>();
  for (const pattern of patterns) {
    const key = `${pattern.flags.replace("g", "")}/${pattern.source}`;
    if (checked.has(key)) continue;
    checked.add(key);
    const file = pattern.where.slice(0, pattern.where.lastIndexOf(":"));
    byFile.set(file, [...(byFile.get(file) ?? []), pattern]);
  }

  it.each([...byFile])("holds no pattern in %s that backtracks catastrophically", async (_, filePatterns) => {
    const { check } = await import("recheck");
    const unsafe: string[] = [];
    for (const pattern of filePatterns) {
      // No time limits and a fixed seed: on a loaded machine a timed-out check would read as "unknown".
      const diagnostics = await check(pattern.source, pattern.flags.replace("g", ""), {
        timeout: null, attackTimeout: null, incubationTimeout: null, recallTimeout: null, seedingTimeout: null, randomSeed: 1,
      });
      if (diagnostics.status !== "safe") {
        const detail = diagnostics.status === "vulnerable" ? diagnostics.complexity.type : diagnostics.status === "unknown" ? diagnostics.error.kind : "";
        unsafe.push(`${pattern.where} /${pattern.source}/${pattern.flags}: ${diagnostics.status} ${detail}`);
      }
    }
    expect(unsafe).toEqual([]);
  }, 300_000);
});
