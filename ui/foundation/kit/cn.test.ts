// @vitest-environment node
import { describe, expect, it } from "vitest";
import { cn } from "./cn";

describe("cn", () => {
  it.each([
    { why: "joins in argument order", args: ["px-3", "font-medium"], expected: "px-3 font-medium" },
    { why: "a later height replaces an earlier one", args: ["h-8 px-3 text-xs", "h-7"], expected: "px-3 text-xs h-7" },
    { why: "theme colours conflict like palette colours", args: ["bg-primary text-primary-foreground", "bg-secondary"], expected: "text-primary-foreground bg-secondary" },
    { why: "a text size and a text colour are different properties", args: ["text-xs text-primary", "text-sm"], expected: "text-primary text-sm" },
    { why: "a state class conflicts only with the same state", args: ["bg-primary hover:bg-primary/90", "bg-destructive"], expected: "hover:bg-primary/90 bg-destructive" },
    { why: "two classes of the same state conflict", args: ["hover:bg-accent", "hover:bg-muted"], expected: "hover:bg-muted" },
    { why: "breakpoints keep their own values", args: ["p-4 sm:p-6", "p-2"], expected: "sm:p-6 p-2" },
    { why: "lists flatten and maps count their true entries", args: [["a", ["b"]], { c: true, d: false }], expected: "a b c" },
    { why: "empty, false, null and absent values drop out", args: ["", false, null, undefined, 0, "x"], expected: "x" },
    { why: "unknown classes pass through unchanged", args: ["method-get brand-splash-sun", "method-post"], expected: "method-get brand-splash-sun method-post" },
  ])("$why", ({ args, expected }) => {
    expect(cn(...args)).toBe(expected);
  });
});
