import type { FormDataField } from "./request";

/** The field's chosen paths, falling back to the older single `filePath`. */
export function formFieldFilePaths(field: FormDataField): string[] {
  if (Array.isArray(field.filePaths) && field.filePaths.length > 0) return [...field.filePaths];
  if (typeof field.filePath === "string" && field.filePath !== "") return [field.filePath];
  return [];
}

/** The part after the last slash or backslash, or the whole path when that part is empty. */
export function fileBaseName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const base = path.slice(cut + 1);
  return base === "" ? path : base;
}

/** The label of a file selection: nothing, a file's base name, or "N files". */
export function formatFileSelection(paths: readonly string[]): string {
  if (paths.length === 0) return "";
  if (paths.length === 1) return fileBaseName(paths[0]);
  return `${paths.length} files`;
}

/** A field as read from storage, moved onto the `filePaths` form. */
export function normalizeFormDataField(field: FormDataField): FormDataField {
  const paths = formFieldFilePaths(field);
  const { filePath: _older, filePaths: _paths, ...rest } = field;
  const normalized: FormDataField = { ...rest };
  if (paths.length > 0) {
    normalized.filePaths = paths;
    if (field.type === "file") normalized.value = formatFileSelection(paths);
  }
  return normalized;
}
