export interface CodegenClient {
  id: string;
  label: string;
}

export interface CodegenLanguage {
  id: string;
  label: string;
  /** The code editor's language id for showing the snippet. */
  editorLanguage: string;
  /** The first client is the language's default. */
  clients: readonly CodegenClient[];
}

// The ids are kept in the stored snippet preferences: never rename them.
export const CODEGEN_LANGUAGES: readonly CodegenLanguage[] = [
  {
    id: "shell",
    label: "Shell",
    editorLanguage: "shell",
    clients: [
      { id: "curl", label: "cURL" },
      { id: "httpie", label: "HTTPie" },
      { id: "wget", label: "Wget" },
    ],
  },
  {
    id: "javascript",
    label: "JavaScript",
    editorLanguage: "javascript",
    clients: [
      { id: "fetch", label: "fetch" },
      { id: "axios", label: "axios" },
      { id: "xhr", label: "XHR" },
      { id: "jquery", label: "jQuery" },
    ],
  },
  {
    id: "nodejs",
    label: "Node.js",
    editorLanguage: "javascript",
    clients: [
      { id: "fetch", label: "fetch" },
      { id: "axios", label: "axios" },
      { id: "native-http", label: "http" },
    ],
  },
  {
    id: "python",
    label: "Python",
    editorLanguage: "python",
    clients: [
      { id: "requests", label: "requests" },
      { id: "http-client", label: "http.client" },
    ],
  },
  { id: "go", label: "Go", editorLanguage: "go", clients: [{ id: "net-http", label: "net/http" }] },
  { id: "java", label: "Java", editorLanguage: "java", clients: [{ id: "okhttp", label: "OkHttp" }] },
  { id: "csharp", label: "C#", editorLanguage: "csharp", clients: [{ id: "httpclient", label: "HttpClient" }] },
  { id: "php", label: "PHP", editorLanguage: "php", clients: [{ id: "curl", label: "cURL" }] },
  { id: "ruby", label: "Ruby", editorLanguage: "ruby", clients: [{ id: "net-http", label: "net/http" }] },
  { id: "rust", label: "Rust", editorLanguage: "rust", clients: [{ id: "reqwest", label: "reqwest" }] },
];

export const DEFAULT_CODEGEN_LANGUAGE = "shell";
export const DEFAULT_CODEGEN_CLIENT = "curl";

export function getCodegenLanguage(languageId: string): CodegenLanguage | undefined {
  return CODEGEN_LANGUAGES.find((language) => language.id === languageId);
}

export function defaultCodegenClient(languageId: string): string {
  return getCodegenLanguage(languageId)?.clients[0]?.id ?? DEFAULT_CODEGEN_CLIENT;
}
