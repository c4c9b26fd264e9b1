import { DEFAULT_CODEGEN_CLIENT, DEFAULT_CODEGEN_LANGUAGE, defaultCodegenClient, getCodegenLanguage } from "./languages";

/** The remembered choice of the snippet dialog. */
export interface CodegenPrefs {
  languageId: string;
  clientId: string;
  interpolateVariables: boolean;
}

export const CODEGEN_PREFS_KEY = "korvane.codegen.prefs";

const defaults = (): CodegenPrefs => ({ languageId: DEFAULT_CODEGEN_LANGUAGE, clientId: DEFAULT_CODEGEN_CLIENT, interpolateVariables: true });

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The stored choice; a client the stored language lacks becomes that language's first. Never fails. */
export function loadCodegenPrefs(): CodegenPrefs {
  try {
    const text = globalThis.localStorage.getItem(CODEGEN_PREFS_KEY);
    if (text === null) return defaults();
    const stored: unknown = JSON.parse(text);
    if (!isRecord(stored)) return defaults();
    // The language is kept even when the table lacks it; the dialog then shows the cURL snippet.
    const languageId = typeof stored.languageId === "string" ? stored.languageId : DEFAULT_CODEGEN_LANGUAGE;
    const language = getCodegenLanguage(languageId);
    const clientId =
      typeof stored.clientId === "string" && language?.clients.some((client) => client.id === stored.clientId)
        ? stored.clientId
        : defaultCodegenClient(languageId);
    const interpolateVariables = typeof stored.interpolateVariables === "boolean" ? stored.interpolateVariables : true;
    return { languageId, clientId, interpolateVariables };
  } catch {
    return defaults();
  }
}

/** Stores the choice; a full or missing storage is ignored. */
export function saveCodegenPrefs(prefs: CodegenPrefs): void {
  try {
    const record: CodegenPrefs = { languageId: prefs.languageId, clientId: prefs.clientId, interpolateVariables: prefs.interpolateVariables };
    globalThis.localStorage.setItem(CODEGEN_PREFS_KEY, JSON.stringify(record));
  } catch {
    // The dialog keeps working with its own values.
  }
}
