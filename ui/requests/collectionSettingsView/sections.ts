import type { FolderRecord, KeyValueEntry, RequestRecord } from "../../foundation/model";

export const FOLDER_SETTINGS_SECTIONS = [
  { id: "overview", label: "Overview" },
  { id: "headers", label: "Headers" },
  { id: "vars", label: "Vars" },
  { id: "auth", label: "Auth" },
  { id: "script", label: "Script" },
  { id: "tests", label: "Tests" },
  { id: "presets", label: "Presets" },
] as const;

export type FolderSettingsSectionId = (typeof FOLDER_SETTINGS_SECTIONS)[number]["id"];

/** The enabled variables that have a key; the Vars button shows their number. */
export function countActiveVariables(variables: readonly KeyValueEntry[]): number {
  return variables.filter((row) => row.enabled && (row.key ?? "").trim() !== "").length;
}

/** The folder and every folder below it; a cycle in the parent links ends the walk. */
export function folderScope(folderId: string, folders: readonly FolderRecord[]): Set<string> {
  const scope = new Set([folderId]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const folder of folders) {
      if (folder.parent_id && scope.has(folder.parent_id) && !scope.has(folder.id)) {
        scope.add(folder.id);
        grew = true;
      }
    }
  }
  return scope;
}

export function requestsInScope(folderId: string, folders: readonly FolderRecord[], requests: readonly RequestRecord[]): number {
  const scope = folderScope(folderId, folders);
  return requests.filter((request) => request.collection_id !== null && scope.has(request.collection_id)).length;
}
