// @vitest-environment node
import { describe, expect, it } from "vitest";
import { opensApiSuggestions } from "./configureScriptLanguage";

describe("opensApiSuggestions", () => {
  it.each([
    { line: "zv.", opens: true, why: "the short name at the start of a line" },
    { line: "const x = korvane.", opens: true, why: "the full name after other code" },
    { line: "  await pm.", opens: true, why: "after indentation and a keyword" },
    { line: "(bru.", opens: true, why: "after a bracket" },
    { line: "res.", opens: true, why: "the response reader" },
    { line: "abczv.", opens: false, why: "a longer word that merely ends in zv" },
    { line: "$zv.", opens: false, why: "$ belongs to the identifier" },
    { line: "my_res.", opens: false, why: "an underscore belongs to the identifier" },
    { line: "zv.request.", opens: false, why: "a member of a member is the language service's business" },
    { line: "zv", opens: false, why: "no dot typed yet" },
    { line: "zv. ", opens: false, why: "the dot is no longer right before the cursor" },
  ])("$why: $line", ({ line, opens }) => {
    expect(opensApiSuggestions(line)).toBe(opens);
  });
});
