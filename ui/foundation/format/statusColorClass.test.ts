// @vitest-environment node
import { describe, expect, it } from "vitest";
import { STATUS_COLOR_CLASSES, statusColorClass } from "./statusColorClass";

describe("statusColorClass", () => {
  it.each([
    { why: "an error wins over a success status", status: 200, error: "socket hang up", expected: "error" },
    { why: "status 0 is a send without an answer", status: 0, error: undefined, expected: "error" },
    { why: "a missing status", status: null, error: null, expected: "error" },
    { why: "an empty error text is no error", status: 204, error: "", expected: "success" },
    { why: "2xx", status: 204, error: undefined, expected: "success" },
    { why: "299 is still success", status: 299, error: undefined, expected: "success" },
    { why: "3xx", status: 304, error: undefined, expected: "redirect" },
    { why: "4xx", status: 404, error: undefined, expected: "error" },
    { why: "5xx", status: 503, error: undefined, expected: "error" },
    { why: "1xx", status: 101, error: undefined, expected: "other" },
  ] as const)("gives the $expected colour for $why", ({ status, error, expected }) => {
    expect(statusColorClass(status, error)).toBe(STATUS_COLOR_CLASSES[expected]);
  });

  it("colours errors with the theme's destructive colour", () => {
    expect(statusColorClass(500)).toBe("text-destructive");
  });
});
