import { createRequestDraft, type FolderPresets, type FolderRecord, type RequestDraft } from "../../foundation/model";
import { folderAncestry } from "./treeModel";

export const NEW_REQUEST_NAME = "New Request";
export const NEW_FOLDER_NAME = "New Folder";
export const NEW_COLLECTION_NAME = "New Collection";

function parseObject(text: unknown): Record<string, unknown> | null {
  if (typeof text !== "string" || text.trim() === "") return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function storedAuthType(folder: FolderRecord): string {
  const auth = parseObject(folder.auth_json);
  if (auth && typeof auth.type === "string" && auth.type !== "") return auth.type;
  return typeof folder.auth_type === "string" ? folder.auth_type : "";
}

/** Whether a folder's auth decides something for the requests below it. */
function setsAuth(folder: FolderRecord): boolean {
  const type = storedAuthType(folder);
  return type !== "" && type !== "none" && type !== "inherit";
}

/**
 * A fresh draft for a request created in `folderId`: the folder chain's
 * presets apply, the deepest folder winning, and a chain that sets an auth
 * makes the draft inherit it.
 */
export function newRequestDraftIn(folderId: string, folders: readonly FolderRecord[]): RequestDraft {
  const draft = createRequestDraft(NEW_REQUEST_NAME);
  draft.collectionId = folderId;
  const chain = folderAncestry(folderId, folders).reverse();
  for (const folder of chain) {
    const presets = (parseObject(folder.presets_json) ?? {}) as FolderPresets;
    if (typeof presets.defaultMethod === "string" && presets.defaultMethod !== "") draft.method = presets.defaultMethod;
    if (typeof presets.baseUrl === "string" && presets.baseUrl.trim() !== "") draft.url = presets.baseUrl.trim();
  }
  if (chain.some(setsAuth)) draft.auth = { type: "inherit" };
  return draft;
}

/** The name a create dialog stores: the typed text, or the default when it is blank. */
export function nameOrDefault(text: string, fallback: string): string {
  const trimmed = text.trim();
  return trimmed === "" ? fallback : trimmed;
}
