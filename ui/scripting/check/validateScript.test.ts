// @vitest-environment node
import { describe, expect, it } from "vitest";
import { validateScript } from ".";

describe("the static check", () => {
  it.each([
    { script: "  \n\t", error: null },
    { script: "const window = 1;", error: null },
    { script: "global", error: null },
    { script: "const a: number = 1;\nawait 1;\nreturn a;", error: null },
    { script: "eval('1')", error: { message: "eval() is not allowed", line: 1, column: 0 } },
    { script: "const f = eval;", error: { message: "Forbidden identifier: eval", line: 1, column: 10 } },
    { script: "x.Function", error: { message: "Forbidden identifier: Function", line: 1, column: 2 } },
    { script: "new Function('return 1')", error: { message: "Forbidden identifier: Function", line: 1, column: 4 } },
    { script: "const t = process.env.SECRET;", error: { message: "Forbidden access: process", line: 1, column: 10 } },
    { script: "const w = 1;\nwindow.x", error: { message: "Forbidden access: window", line: 2, column: 0 } },
    { script: "const window = 1;\nconsole.log(window)", error: { message: "Forbidden identifier: window", line: 2, column: 12 } },
    { script: "global.x", error: { message: "Forbidden access: global", line: 1, column: 0 } },
    { script: "globalThis['fetch']", error: { message: "Forbidden access: globalThis", line: 1, column: 0 } },
    { script: "__KORVANE_BRIDGE__.invoke()", error: { message: "Forbidden access: __KORVANE_BRIDGE__", line: 1, column: 0 } },
    { script: "const { require } = x; window = 2;", error: null },
    { script: "importScripts('x')", error: { message: "Forbidden identifier: importScripts", line: 1, column: 0 } },
    { script: "process.env\nconst a = 1;\n\n\nimport x from 'y';", error: { message: "Import statements are not allowed in scripts" } },
    { script: "const a = ;", error: { message: "Unexpected token (1:10)", line: 1, column: 10 } },
  ])("$script", ({ script, error }) => {
    expect(validateScript(script)).toEqual(error === null ? { valid: true } : { valid: false, error });
  });
});
