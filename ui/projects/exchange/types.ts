import type { CollectionGraph, GraphFolder, KeyValueEntry, RequestDraft } from "../../foundation/model";

export interface ImportIssue {
  message: string;
  suggestion: string;
}

export interface ImportWarning {
  message: string;
  /** The name of the request concerned. */
  path: string;
}

export interface ImportedRequest {
  id: string;
  collection_id: string;
  name: string;
  draft: RequestDraft;
  sort_order: number;
}

/** A collection read from a file: a graph without environments, its root not among its folders. */
export interface ImportResult {
  rootFolder: GraphFolder;
  folders: GraphFolder[];
  requests: ImportedRequest[];
  variables: KeyValueEntry[];
  /** Environments the file carries for the collection (the own format's). */
  environments?: Array<{ name: string; variables: KeyValueEntry[] }>;
  warnings: ImportWarning[];
}

/** What a file would bring, shown before anything is stored. */
export interface ImportPreview {
  formatId: string;
  formatLabel: string;
  collectionName: string;
  folderCount: number;
  requestCount: number;
  variableCount: number;
  folderNames: string[];
  warnings: ImportWarning[];
  errors: ImportIssue[];
  result: ImportResult | null;
  /** Requests holding a script that runs when the request is sent. */
  scriptRequestCount: number;
  /** Local files the requests' form fields read when sent, each once. */
  localFiles: string[];
}

export interface ExportOptions {
  includeVariables?: boolean;
  includeSecrets?: boolean;
  includeMetadata?: boolean;
}

export interface ExportInput {
  data: CollectionGraph;
  options: ExportOptions;
  /** The collection's active environment among `data.environments`, whose variables a format without environments writes. */
  activeEnvironmentId?: string | null;
}

export interface CollectionImporter {
  id: string;
  name: string;
  extensions: string[];
  detect(text: string, filename?: string | null): boolean;
  validate(text: string): ImportIssue[];
  /** Throws an error with a message when the file cannot be read. */
  parse(text: string): ImportResult;
}

export interface CollectionExporter {
  id: string;
  name: string;
  extensions: string[];
  /** The ending of a new file, without its leading dot ("korvane.json"). */
  defaultExtension: string;
  mimeType: string;
  serialize(input: ExportInput): string;
}
