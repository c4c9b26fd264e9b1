import type { GraphqlBody } from "./graphql";
import { newId } from "./ids";

/** One row of a key-value table: query parameters, headers, variables. */
export interface KeyValueEntry {
  id: string;
  key: string;
  value: string;
  enabled: boolean;
  /** Project-folder environments only: the value lives in the secret file. */
  secret?: boolean;
}

export type FormDataFieldType = "text" | "file";

/** One field of a multipart body. */
export interface FormDataField {
  id: string;
  key: string;
  type: FormDataFieldType;
  /** A text field's value; for a file field, the label of its selection. */
  value: string;
  enabled: boolean;
  filePaths?: string[];
  /** The older single-file form: still read, never written. */
  filePath?: string;
}

export type AuthType = "none" | "inherit" | "bearer" | "basic" | "apikey" | "jwt" | "custom" | "oauth2";

/** A type and, for the types that need one, the sub-record named after it. */
export interface RequestAuth {
  type: AuthType;
  bearer?: { token: string };
  basic?: { username: string; password: string };
  apikey?: { key: string; value: string; addTo: "header" | "query" };
  jwt?: { token: string };
  custom?: { key: string; value: string };
  oauth2?: { accessToken: string };
}

export interface ScriptSet {
  preRequest: string;
  postResponse: string;
  tests: string;
}

export type BodyType = "none" | "json" | "form-data" | "x-www-form-urlencoded" | "raw" | "xml" | "html" | "graphql" | "binary";

/** One editable request. */
export interface RequestDraft {
  id: string;
  name: string;
  method: string;
  url: string;
  params: KeyValueEntry[];
  headers: KeyValueEntry[];
  bodyType: BodyType;
  body: string;
  formDataFields: FormDataField[];
  graphql?: GraphqlBody;
  auth: RequestAuth;
  scripts: ScriptSet;
  tags?: string[];
  collectionId?: string;
  isFavorite?: boolean;
}

/** The set with three empty texts. Copy it; never hand it out to be changed. */
export const emptyScripts: Readonly<ScriptSet> = Object.freeze({ preRequest: "", postResponse: "", tests: "" });

export const bodyTypeOptions: ReadonlyArray<{ value: BodyType; label: string }> = [
  { value: "none", label: "None" },
  { value: "json", label: "JSON" },
  { value: "form-data", label: "Form Data" },
  { value: "x-www-form-urlencoded", label: "x-www-form-urlencoded" },
  { value: "raw", label: "Raw Text" },
  { value: "xml", label: "XML" },
  { value: "html", label: "HTML" },
  { value: "graphql", label: "GraphQL" },
  { value: "binary", label: "Binary File" },
];

export function createRequestDraft(name = "Untitled Request"): RequestDraft {
  return {
    id: newId(),
    name,
    method: "GET",
    url: "",
    params: [],
    headers: [],
    bodyType: "none",
    body: "",
    formDataFields: [],
    auth: { type: "none" },
    scripts: { ...emptyScripts },
  };
}

export function createKeyValueRow(): KeyValueEntry {
  return { id: newId(), key: "", value: "", enabled: true };
}

export function createFormDataField(type: FormDataFieldType = "text"): FormDataField {
  return { id: newId(), key: "", type, value: "", enabled: true };
}
