import { afterEach, describe, expect, it, vi } from "vitest";
import { CODEGEN_PREFS_KEY, loadCodegenPrefs, saveCodegenPrefs } from "./index";

afterEach(() => localStorage.clear());

describe("loadCodegenPrefs", () => {
  const cases: Array<{ why: string; stored: string | null; expected: object }> = [
    { why: "opens on Shell, cURL and interpolation with nothing stored", stored: null, expected: { languageId: "shell", clientId: "curl", interpolateVariables: true } },
    {
      why: "keeps a stored choice that the table has",
      stored: '{"languageId":"nodejs","clientId":"native-http","interpolateVariables":false}',
      expected: { languageId: "nodejs", clientId: "native-http", interpolateVariables: false },
    },
    {
      why: "replaces a client the language lacks by the language's first",
      stored: '{"languageId":"python","clientId":"curl","interpolateVariables":true}',
      expected: { languageId: "python", clientId: "requests", interpolateVariables: true },
    },
    {
      why: "keeps a language the table lacks, with the cURL client",
      stored: '{"languageId":"cobol","clientId":"x"}',
      expected: { languageId: "cobol", clientId: "curl", interpolateVariables: true },
    },
    { why: "fills in missing or null members", stored: '{"languageId":null}', expected: { languageId: "shell", clientId: "curl", interpolateVariables: true } },
    { why: "gives the defaults for text that is not JSON", stored: "{oops", expected: { languageId: "shell", clientId: "curl", interpolateVariables: true } },
    { why: "gives the defaults for JSON that is not an object", stored: '["go"]', expected: { languageId: "shell", clientId: "curl", interpolateVariables: true } },
  ];
  it.each(cases)("$why", ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem(CODEGEN_PREFS_KEY, stored);
    expect(loadCodegenPrefs()).toEqual(expected);
  });

  it("gives the defaults when the storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(loadCodegenPrefs()).toEqual({ languageId: "shell", clientId: "curl", interpolateVariables: true });
  });
});

describe("saveCodegenPrefs", () => {
  it("stores exactly the three keys, which a later load reads back", () => {
    saveCodegenPrefs({ languageId: "go", clientId: "net-http", interpolateVariables: false, extra: 1 } as never);
    expect(JSON.parse(localStorage.getItem(CODEGEN_PREFS_KEY)!)).toEqual({ languageId: "go", clientId: "net-http", interpolateVariables: false });
    expect(loadCodegenPrefs()).toEqual({ languageId: "go", clientId: "net-http", interpolateVariables: false });
  });

  it("ignores a storage that refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => saveCodegenPrefs({ languageId: "go", clientId: "net-http", interpolateVariables: true })).not.toThrow();
  });
});
