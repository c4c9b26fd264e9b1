import { newId, type GraphFolder, type KeyValueEntry } from "../../foundation/model";
import { blankAuthSecrets, blankSecretVariables, readDraft, readEntries, writeDraft, writeEntry } from "./drafts";
import { readFolderSettings, writeFolderSettings } from "./folderSettings";
import { isObject, jsonForValidation, listMember, member, parseImportJson, textOf, tryParseJson } from "./json";
import { emptyUrlWarning } from "./limits";
import { checkFolderTree } from "./folderTree";
import type { CollectionExporter, CollectionImporter, ExportInput, ImportedRequest, ImportIssue, ImportResult } from "./types";

export const EXPORT_FORMAT_VERSION = 1;
export const NATIVE_EXTENSION = ".korvane.json";

export function isNativeExport(value: unknown): boolean {
  return isObject(value) && member(value, "app") === "Korvane" && member(value, "version") === EXPORT_FORMAT_VERSION && isObject(member(value, "collection"));
}

export function checkNativeExportVersion(value: unknown): unknown {
  if (isNativeExport(value)) return value;
  throw new Error(`Unsupported Korvane export version: ${String(member(value, "version"))}`);
}

/** The collection variables of a file: objects only, each member of its own type. */
export function normalizeImportedVariables(value: unknown): KeyValueEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((entry) => {
    const id = member(entry, "id");
    const text = (key: string) => {
      const found = member(entry, key);
      return found === undefined || found === null ? "" : String(found);
    };
    return { id: typeof id === "string" ? id : newId(), key: text("key"), value: text("value"), enabled: member(entry, "enabled") !== false };
  });
}

function writeEnvironment(environment: unknown, includeSecrets: boolean) {
  const variables = member(environment, "variables");
  return {
    id: member(environment, "id"),
    name: member(environment, "name"),
    // A value marked secret is a secret like a token is.
    variables: Array.isArray(variables) ? blankSecretVariables(variables as KeyValueEntry[], includeSecrets) : variables,
    sort_order: member(environment, "sort_order"),
  };
}

/** The environments of a file, each with a name; their variables read as entries. */
export function readEnvironments(value: unknown): Array<{ name: string; variables: KeyValueEntry[] }> {
  if (!Array.isArray(value)) return [];
  return value.filter((entry) => isObject(entry) && textOf(member(entry, "name")).trim() !== "").map((entry) => ({ name: textOf(member(entry, "name")), variables: readEntries(member(entry, "variables")) }));
}

function serialize({ data, options }: ExportInput): string {
  const includeSecrets = options.includeSecrets === true;
  const includeVariables = options.includeVariables !== false;
  const includeMetadata = options.includeMetadata !== false;
  const root = data.rootFolder;
  const document = {
    version: EXPORT_FORMAT_VERSION,
    app: "Korvane",
    exportedAt: new Date().toISOString(),
    collection: {
      id: root.id,
      name: root.name,
      variables: includeVariables ? (data.variables ?? []).map(writeEntry) : [],
      settings: writeFolderSettings(root, includeSecrets),
      folders: data.folders
        .filter((folder) => folder.id !== root.id)
        .map((folder) => ({ id: folder.id, name: folder.name, parent_id: folder.parent_id, sort_order: folder.sort_order, settings: writeFolderSettings(folder, includeSecrets) })),
      requests: blankAuthSecrets(data.requests, includeSecrets).map((request) => ({
        id: request.draft.id,
        collection_id: request.collection_id,
        name: request.draft.name,
        sort_order: request.sort_order,
        draft: writeDraft(request.draft),
      })),
    },
    environments: includeVariables ? (data.environments ?? []).map((environment) => writeEnvironment(environment, includeSecrets)) : [],
    metadata: { includeSecrets, includeMetadata },
  };
  return JSON.stringify(document, null, 2);
}

export const nativeExporter: CollectionExporter = {
  id: "korvane",
  name: "Korvane",
  extensions: ["korvane.json"],
  defaultExtension: "korvane.json",
  mimeType: "application/json",
  serialize,
};

function validate(text: string): ImportIssue[] {
  const read = jsonForValidation(text);
  if ("issue" in read) return [read.issue];
  const value = read.value;
  if (isNativeExport(value)) return [];
  if (isObject(value) && member(value, "app") === "Korvane") {
    return [{ message: `Unsupported Korvane export version: ${String(member(value, "version"))}`, suggestion: "Update Korvane or re-export from a newer version." }];
  }
  return [{ message: "Not a valid Korvane collection file.", suggestion: "Ensure the file was exported from Korvane." }];
}

function parse(text: string): ImportResult {
  const document = checkNativeExportVersion(parseImportJson(text));
  const collection = member(document, "collection");
  const rootId = textOf(member(collection, "id"));
  const rootName = textOf(member(collection, "name"));
  if (rootId === "" || rootName === "") throw new Error("Korvane collection is missing id or name.");
  const now = Date.now();

  const folders: GraphFolder[] = [];
  for (const entry of listMember(collection, "folders", "The collection's folders")) {
    const id = textOf(member(entry, "id"));
    if (id === rootId) continue;
    const parent = member(entry, "parent_id");
    const order = member(entry, "sort_order");
    folders.push({
      id,
      parent_id: typeof parent === "string" && parent !== "" ? parent : null,
      name: textOf(member(entry, "name")),
      sort_order: typeof order === "number" && Number.isFinite(order) ? order : now,
      ...readFolderSettings(member(entry, "settings")),
    });
  }

  const requests: ImportedRequest[] = listMember(collection, "requests", "The collection's requests").map((entry, index) => {
    const source = member(entry, "draft");
    if (!isObject(source)) throw new Error(`Request ${index + 1} of the file has no draft.`);
    const id = textOf(member(source, "id")) || textOf(member(entry, "id")) || newId();
    const name = textOf(member(source, "name")) || textOf(member(entry, "name"));
    const collectionId = textOf(member(entry, "collection_id"));
    const order = member(entry, "sort_order");
    return {
      id,
      collection_id: collectionId,
      name,
      draft: readDraft(source, { id, name, collectionId }),
      sort_order: typeof order === "number" && Number.isFinite(order) ? order : index,
    };
  });

  const rootFolder: GraphFolder = { id: rootId, parent_id: null, name: rootName, sort_order: 0, ...readFolderSettings(member(collection, "settings")) };
  const graph = checkFolderTree({ rootFolder, folders, requests });
  return {
    rootFolder,
    folders: graph.folders,
    requests: graph.requests as ImportedRequest[],
    variables: normalizeImportedVariables(member(collection, "variables")),
    environments: readEnvironments(member(document, "environments")),
    warnings: requests.filter((request) => request.draft.url.trim() === "").map((request) => emptyUrlWarning(request.name)),
  };
}

export const nativeImporter: CollectionImporter = {
  id: "korvane",
  name: "Korvane",
  extensions: ["korvane.json", "json"],
  detect(text, filename) {
    if (filename?.endsWith(NATIVE_EXTENSION)) return true;
    const parsed = tryParseJson(text);
    return parsed !== null && isNativeExport(parsed.value);
  },
  validate,
  parse,
};
