import {
  createFormDataField,
  createGraphqlBody,
  formatFileSelection,
  formFieldFilePaths,
  graphqlBodyPatch,
  type AuthType,
  type BodyType,
  type FormDataField,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
} from "../../foundation/model";
import { buildDisplayUrl, minifyJson, prettyJson, splitUrl, syncParamsFromUrl } from "../payload";

// The edits the request editor makes, as changes to hand to `applyDraftChanges`.
// Null means "nothing to write", so the tab is not marked unsaved.

export function urlChanges(draft: RequestDraft, url: string): Partial<RequestDraft> {
  const params = syncParamsFromUrl(url, draft.params);
  // Rows equal to the ones held stay the same list, so the views of the rows are not drawn again per key.
  return sameRows(params, draft.params) ? { url } : { url, params };
}

function sameRows(next: readonly KeyValueEntry[], held: readonly KeyValueEntry[]): boolean {
  return next.length === held.length && next.every((row, index) => row === held[index] || sameFields(row, held[index]));
}

function sameFields(a: KeyValueEntry, b: KeyValueEntry): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => Object.is(a[key as keyof KeyValueEntry], b[key as keyof KeyValueEntry]));
}

export function paramsChanges(draft: RequestDraft, params: KeyValueEntry[]): Partial<RequestDraft> {
  // Removing the last row removes its pair from the URL too; a URL without rows would be sent as written.
  if (params.length === 0) {
    const { base, hash } = splitUrl(draft.url);
    return { params, url: base + hash };
  }
  return { params, url: buildDisplayUrl(draft.url, params) };
}

export function bodyTypeChanges(draft: RequestDraft, bodyType: BodyType): Partial<RequestDraft> | null {
  // The editor offers no binary body; choosing one changes nothing.
  if (bodyType === "binary") return null;
  if (bodyType === "form-data" && (draft.formDataFields ?? []).length === 0) {
    return { bodyType, formDataFields: [createFormDataField()] };
  }
  if (bodyType === "graphql") {
    return graphqlBodyPatch(draft, draft.graphql ?? createGraphqlBody(), { ensurePostMethod: true });
  }
  return { bodyType };
}

function reformatted(draft: RequestDraft, format: (text: string) => string): Partial<RequestDraft> | null {
  if (draft.bodyType !== "json") return null;
  const body = format(draft.body);
  return body === draft.body ? null : { body };
}

export const beautifyChanges = (draft: RequestDraft) => reformatted(draft, prettyJson);
export const minifyChanges = (draft: RequestDraft) => reformatted(draft, minifyJson);

/** A fresh record of the chosen type: what was typed for the old type is gone. */
export function authForType(type: AuthType): RequestAuth {
  return { type };
}

/** The record with every field of its type present, missing ones as empty text. */
export function completeAuth(auth: RequestAuth): RequestAuth {
  switch (auth.type) {
    case "bearer":
      return { type: "bearer", bearer: { token: auth.bearer?.token ?? "" } };
    case "jwt":
      return { type: "jwt", jwt: { token: auth.jwt?.token ?? "" } };
    case "basic":
      return { type: "basic", basic: { username: auth.basic?.username ?? "", password: auth.basic?.password ?? "" } };
    case "apikey":
      return { type: "apikey", apikey: { key: auth.apikey?.key ?? "", value: auth.apikey?.value ?? "", addTo: auth.apikey?.addTo ?? "header" } };
    case "custom":
      return { type: "custom", custom: { key: auth.custom?.key ?? "", value: auth.custom?.value ?? "" } };
    default:
      return auth;
  }
}

function withoutPaths(field: FormDataField): FormDataField {
  const { filePath: _older, filePaths: _paths, ...rest } = field;
  return rest;
}

/** The row after files were chosen, or null when nothing is to change. */
export function withChosenFiles(field: FormDataField, chosen: string[], add: boolean): FormDataField | null {
  if (chosen.length === 0) return null;
  const present = add ? formFieldFilePaths(field) : [];
  const paths = [...present, ...chosen.filter((path, index) => path !== "" && !present.includes(path) && chosen.indexOf(path) === index)];
  if (paths.length === 0) return null;
  return { ...withoutPaths(field), type: "file", filePaths: paths, value: formatFileSelection(paths) };
}

export function withoutFile(field: FormDataField, path: string): FormDataField {
  const paths = formFieldFilePaths(field).filter((candidate) => candidate !== path);
  const next: FormDataField = { ...withoutPaths(field), type: "file", value: formatFileSelection(paths) };
  if (paths.length > 0) next.filePaths = paths;
  return next;
}

export function withoutFiles(field: FormDataField): FormDataField {
  return { ...withoutPaths(field), type: "file", value: "" };
}

export function withFieldType(field: FormDataField, type: FormDataField["type"]): FormDataField {
  const rest = withoutPaths(field);
  return type === "text" ? { ...rest, type } : { ...rest, type, value: "" };
}
