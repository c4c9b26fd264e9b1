import type { FolderRecord, FolderSettings, PostResponseVar, RequestAuth, ScriptSet, KeyValueEntry, FolderPresets } from "../model";

/** The settings columns of a folder row; every one may be missing. */
export type FolderSettingsColumns = Partial<
  Pick<
    FolderRecord,
    "description" | "headers_json" | "variables_json" | "post_response_vars_json" | "auth_type" | "auth_json" | "scripts_json" | "presets_json"
  >
>;

export function emptyFolderSettings(): FolderSettings {
  return {
    description: "",
    headers: [],
    variables: [],
    postResponseVars: [],
    auth: { type: "none" },
    scripts: { preRequest: "", postResponse: "", tests: "" },
    presets: {},
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The parsed column, or undefined for a missing, empty or malformed one. */
function parseColumn(text: unknown): unknown {
  if (typeof text !== "string" || text.trim() === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// Entries are kept as stored; only entries that are not records at all are
// dropped, since every reader of a row looks up its fields.
function parseRows<T>(text: unknown): T[] {
  const parsed = parseColumn(text);
  return Array.isArray(parsed) ? (parsed.filter(isRecord) as unknown as T[]) : [];
}

function parseAuth(authJson: unknown, authType: unknown): RequestAuth {
  const parsed = typeof authJson === "string" ? parseColumn(authJson) : {};
  if (isRecord(parsed) && typeof parsed.type === "string" && parsed.type !== "") return parsed as unknown as RequestAuth;
  if (typeof authType !== "string" || authType === "" || authType === "inherit") return { type: "none" };
  return { type: authType as RequestAuth["type"] };
}

function parseScripts(text: unknown): ScriptSet {
  const parsed = parseColumn(text);
  const field = (name: keyof ScriptSet): string => (isRecord(parsed) && typeof parsed[name] === "string" ? (parsed[name] as string) : "");
  return { preRequest: field("preRequest"), postResponse: field("postResponse"), tests: field("tests") };
}

function parsePresets(text: unknown): FolderPresets {
  const parsed = parseColumn(text);
  return typeof parsed === "object" && parsed !== null ? (parsed as FolderPresets) : {};
}

/** A folder's settings from its row; a missing or malformed column reads as that field's empty value. */
export function folderRowToSettings(row: FolderSettingsColumns): FolderSettings {
  return {
    description: typeof row.description === "string" ? row.description : "",
    headers: parseRows<KeyValueEntry>(row.headers_json),
    variables: parseRows<KeyValueEntry>(row.variables_json),
    postResponseVars: parseRows<PostResponseVar>(row.post_response_vars_json),
    auth: parseAuth(row.auth_json, row.auth_type),
    scripts: parseScripts(row.scripts_json),
    presets: parsePresets(row.presets_json),
  };
}

/** The columns that store a folder's settings; an "inherit" auth is stored as none. */
export function folderSettingsToColumns(settings: Partial<FolderSettings>): Required<FolderSettingsColumns> {
  const auth: RequestAuth = !settings.auth || settings.auth.type === "inherit" ? { type: "none" } : settings.auth;
  return {
    description: settings.description ?? "",
    headers_json: JSON.stringify(settings.headers ?? []),
    variables_json: JSON.stringify(settings.variables ?? []),
    post_response_vars_json: JSON.stringify(settings.postResponseVars ?? []),
    auth_type: auth.type,
    auth_json: JSON.stringify(auth),
    scripts_json: JSON.stringify(settings.scripts ?? { preRequest: "", postResponse: "", tests: "" }),
    presets_json: JSON.stringify(settings.presets ?? {}),
  };
}
