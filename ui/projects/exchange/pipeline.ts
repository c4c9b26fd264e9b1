import { childFolderNames } from "../../foundation/db";
import { formFieldFilePaths, type FolderRecord, type GraphFolder } from "../../foundation/model";
import { formatRegistry } from "./formats";
import { readingOnce } from "./json";
import type { ExportInput, ImportPreview, ImportResult } from "./types";

export const UNSUPPORTED_FORMAT = {
  message: "Unsupported or unrecognized collection format.",
  suggestion: "Import a Korvane (.korvane.json) or Postman Collection v2/v2.1 file.",
};

const failed = (formatId: string, formatLabel: string, errors: ImportPreview["errors"]): ImportPreview => ({
  formatId,
  formatLabel,
  collectionName: "",
  folderCount: 0,
  requestCount: 0,
  variableCount: 0,
  folderNames: [],
  warnings: [],
  errors,
  result: null,
  scriptRequestCount: 0,
  localFiles: [],
});

export function detectFormatId(text: string, filename?: string | null): string | null {
  return formatRegistry.detectImporter(text, filename)?.id ?? null;
}

// What a request does on its own once sent: run its scripts, read local files.
function sideEffects(result: ImportResult): Pick<ImportPreview, "scriptRequestCount" | "localFiles"> {
  let scriptRequestCount = 0;
  const files = new Set<string>();
  for (const { draft } of result.requests) {
    const scripts = draft.scripts;
    if (scripts && [scripts.preRequest, scripts.postResponse, scripts.tests].some((text) => typeof text === "string" && text.trim() !== "")) scriptRequestCount += 1;
    if (draft.bodyType === "form-data") for (const field of draft.formDataFields ?? []) if (field.type === "file") for (const path of formFieldFilePaths(field)) files.add(path);
  }
  return { scriptRequestCount, localFiles: [...files] };
}

/** What a file holds, or why it cannot be imported; never throws. The text is parsed once. */
export function previewImport(text: string, filename?: string | null, formatId?: string | null): ImportPreview {
  return readingOnce(() => previewOnce(text, filename, formatId));
}

function previewOnce(text: string, filename?: string | null, formatId?: string | null): ImportPreview {
  const importer = formatId ? formatRegistry.getImporter(formatId) : formatRegistry.detectImporter(text, filename);
  if (!importer) return failed("unknown", "Unknown", [UNSUPPORTED_FORMAT]);
  let issues;
  try {
    issues = importer.validate(text);
  } catch (reason) {
    issues = [{ message: (reason instanceof Error && reason.message) || "Import failed", suggestion: "Check the file structure and try again." }];
  }
  if (issues.length > 0) return failed(importer.id, importer.name, issues);
  let result: ImportResult;
  try {
    result = importer.parse(text);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : typeof reason === "string" ? reason : "";
    return failed(importer.id, importer.name, [{ message: message || "Import failed", suggestion: "Check the file structure and try again." }]);
  }
  return {
    formatId: importer.id,
    formatLabel: importer.name,
    collectionName: result.rootFolder.name,
    folderCount: result.folders.length,
    requestCount: result.requests.length,
    variableCount: result.variables?.length ?? 0,
    folderNames: childFolderNames(result.rootFolder.id, result.folders),
    warnings: result.warnings ?? [],
    errors: [],
    result,
    ...sideEffects(result),
  };
}

/** The parse result with its preview; throws the first error's message. */
export function parseImportOrThrow(text: string, filename: string | null | undefined, formatId: string | null | undefined): { result: ImportResult; preview: ImportPreview } {
  const preview = previewImport(text, filename, formatId);
  if (preview.errors.length > 0 || !preview.result) throw new Error(preview.errors[0]?.message || "Import failed");
  return { result: preview.result, preview };
}

export function exportCollection(formatId: string, input: ExportInput): string {
  const exporter = formatRegistry.getExporter(formatId);
  if (!exporter) throw new Error(`Unsupported export format: ${formatId}`);
  return exporter.serialize(input);
}

/** The collection (a folder without parent) named exactly like the imported root, first in list order. */
export function findExistingCollection<F extends Pick<FolderRecord, "parent_id" | "name">>(graph: { rootFolder: GraphFolder }, folders: readonly F[]): F | undefined {
  return folders.find((folder) => folder.parent_id == null && folder.name === graph.rootFolder.name);
}
