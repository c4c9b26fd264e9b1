import type { AppSettings } from "../model";
import { getDb } from "./connection";
import { DEFAULT_SETTINGS, DEFAULT_TIMEOUT_MS, DEFAULT_WORKSPACE_ID, DEFAULT_WORKSPACE_NAME } from "./constants";

const SETTINGS_KEY = "app";

/** Seeds the first workspace and the settings row on a database without workspaces. */
export async function ensureDefaultWorkspace(): Promise<void> {
  const db = await getDb();
  const rows = await db.select("SELECT * FROM workspaces LIMIT 1");
  if (rows.length > 0) return;
  await db.execute("INSERT INTO workspaces (id, name, created_at) VALUES (?, ?, ?)", [DEFAULT_WORKSPACE_ID, DEFAULT_WORKSPACE_NAME, Date.now()]);
  // A settings row left from before keeps the user's settings and must not fail the boot.
  await db.execute("INSERT OR IGNORE INTO settings (key, value_json) VALUES (?, ?)", [SETTINGS_KEY, JSON.stringify(DEFAULT_SETTINGS)]);
}

/** The stored settings laid over the defaults. A stored text that is not JSON fails. */
export async function loadSettings(): Promise<AppSettings> {
  const db = await getDb();
  const rows = await db.select<{ value_json: string }>("SELECT value_json FROM settings WHERE key = ?", [SETTINGS_KEY]);
  const defaults: AppSettings = { ...DEFAULT_SETTINGS, activeCollectionEnvironmentIds: {} };
  if (rows.length === 0) return defaults;
  const stored: unknown = JSON.parse(rows[0].value_json);
  const settings: AppSettings =
    typeof stored === "object" && stored !== null && !Array.isArray(stored) ? { ...defaults, ...(stored as Partial<AppSettings>) } : defaults;
  // A timeout of zero or less would fail every send at once.
  if (typeof settings.timeoutMs === "number" && !(settings.timeoutMs > 0)) settings.timeoutMs = DEFAULT_TIMEOUT_MS;
  return settings;
}

export async function saveSettings(settings: AppSettings): Promise<void> {
  const db = await getDb();
  await db.execute("INSERT OR REPLACE INTO settings (key, value_json) VALUES (?, ?)", [SETTINGS_KEY, JSON.stringify(settings)]);
}
