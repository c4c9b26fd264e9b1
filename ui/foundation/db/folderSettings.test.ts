// @vitest-environment node
import { describe, expect, it } from "vitest";
import { emptyFolderSettings, folderRowToSettings, type FolderSettingsColumns } from "./folderSettings";

describe("folderRowToSettings", () => {
  it("reads a row without settings as the empty settings", () => {
    expect(folderRowToSettings({})).toEqual(emptyFolderSettings());
  });

  it("reads every stored column", () => {
    const headers = [{ id: "h", key: "X-Api", value: "1", enabled: true }];
    const settings = folderRowToSettings({
      description: "Docs",
      headers_json: JSON.stringify(headers),
      variables_json: JSON.stringify([{ id: "v", key: "base", value: "http://x.test", enabled: true }]),
      post_response_vars_json: JSON.stringify([{ id: "p", key: "token", expr: "$.token", enabled: true }]),
      auth_type: "bearer",
      auth_json: JSON.stringify({ type: "bearer", bearer: { token: "t" } }),
      scripts_json: JSON.stringify({ preRequest: "a()", tests: "b()" }),
      presets_json: JSON.stringify({ defaultMethod: "POST", baseUrl: "http://x.test" }),
    });
    expect(settings).toEqual({
      description: "Docs",
      headers,
      variables: [{ id: "v", key: "base", value: "http://x.test", enabled: true }],
      postResponseVars: [{ id: "p", key: "token", expr: "$.token", enabled: true }],
      auth: { type: "bearer", bearer: { token: "t" } },
      scripts: { preRequest: "a()", postResponse: "", tests: "b()" },
      presets: { defaultMethod: "POST", baseUrl: "http://x.test" },
    });
  });

  // Each malformed column falls back to its field's empty value and leaves the others readable.
  it.each<{ columns: FolderSettingsColumns; field: keyof ReturnType<typeof emptyFolderSettings>; expected: unknown }>([
    { columns: { headers_json: "{not json" }, field: "headers", expected: [] },
    { columns: { headers_json: '{"key":"X"}' }, field: "headers", expected: [] },
    { columns: { headers_json: '[null, 3, "x", {"key":"A","value":"1","enabled":true}]' }, field: "headers", expected: [{ key: "A", value: "1", enabled: true }] },
    { columns: { variables_json: "" }, field: "variables", expected: [] },
    { columns: { post_response_vars_json: "null" }, field: "postResponseVars", expected: [] },
    { columns: { scripts_json: "garbage" }, field: "scripts", expected: { preRequest: "", postResponse: "", tests: "" } },
    { columns: { scripts_json: "null" }, field: "scripts", expected: { preRequest: "", postResponse: "", tests: "" } },
    { columns: { scripts_json: '{"preRequest": 5, "tests": "t()"}' }, field: "scripts", expected: { preRequest: "", postResponse: "", tests: "t()" } },
    { columns: { presets_json: "null" }, field: "presets", expected: {} },
    { columns: { presets_json: "7" }, field: "presets", expected: {} },
    { columns: { presets_json: "{oops" }, field: "presets", expected: {} },
    { columns: { auth_json: "{}", auth_type: "bearer" }, field: "auth", expected: { type: "bearer" } },
    { columns: { auth_json: "{}", auth_type: "inherit" }, field: "auth", expected: { type: "none" } },
    { columns: { auth_json: "broken", auth_type: "basic" }, field: "auth", expected: { type: "basic" } },
    { columns: { auth_json: '{"type":""}' }, field: "auth", expected: { type: "none" } },
    { columns: { auth_type: "apikey" }, field: "auth", expected: { type: "apikey" } },
    { columns: {}, field: "auth", expected: { type: "none" } },
  ])("reads $columns as $field $expected", ({ columns, field, expected }) => {
    const settings = folderRowToSettings({ description: "kept", ...columns });
    expect(settings[field]).toEqual(expected);
    expect(settings.description).toBe("kept");
  });
});
