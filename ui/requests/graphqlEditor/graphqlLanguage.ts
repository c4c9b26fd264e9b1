// Only types are taken from the code editor here, so this module stays off the boot path.
import type * as Monaco from "monaco-editor/editor/editor.api";

export type MonacoApi = typeof Monaco;

export const GRAPHQL_LANGUAGE_ID = "graphql";

export const GRAPHQL_KEYWORDS = [
  "query", "mutation", "subscription", "fragment", "on", "true", "false", "null", "schema", "extend",
  "scalar", "type", "interface", "union", "enum", "input", "directive", "implements", "repeatable",
] as const;

export const GRAPHQL_BUILTIN_TYPES = ["Int", "Float", "String", "Boolean", "ID"] as const;

/** The token rules, tried in order at each position. */
export const graphqlMonarchLanguage: Monaco.languages.IMonarchLanguage = {
  defaultToken: "",
  tokenPostfix: ".graphql",
  keywords: [...GRAPHQL_KEYWORDS],
  typeKeywords: [...GRAPHQL_BUILTIN_TYPES],
  escapes: /\\(?:["\\/bfnrt]|u[0-9A-Fa-f]{4})/,
  tokenizer: {
    root: [
      [/[A-Za-z_]\w*/, { cases: { "@keywords": "keyword", "@typeKeywords": "type", "@default": "identifier" } }],
      [/[{}()[\]]/, "bracket"],
      [/\$[A-Za-z_]\w*/, "variable"],
      [/[=!:$&|]+/, "operator"],
      [/#.*$/, "comment"],
      [/"([^"\\]|\\.)*$/, "string.invalid"],
      [/"/, { token: "string.quote", bracket: "@open", next: "@string" }],
      [/\d+/, "number"],
      [/@[A-Za-z_]\w*/, "annotation"],
      [/[ \t\r\n,]+/, "white"],
    ],
    string: [
      [/[^\\"]+/, "string"],
      [/@escapes/, "string.escape"],
      [/\\./, "string.escape.invalid"],
      [/"/, { token: "string.quote", bracket: "@close", next: "@pop" }],
    ],
  },
};

let registered = false;

/** Registers the query language once per page; a language already known under the id is kept. */
export function registerGraphqlLanguage(monaco: MonacoApi): void {
  if (registered) return;
  registered = true;
  if (monaco.languages.getLanguages().some((language) => language.id === GRAPHQL_LANGUAGE_ID)) return;
  monaco.languages.register({ id: GRAPHQL_LANGUAGE_ID, extensions: [".graphql", ".gql"] });
  monaco.languages.setMonarchTokensProvider(GRAPHQL_LANGUAGE_ID, graphqlMonarchLanguage);
}

/** For tests: forget the page-wide flag. */
export function resetGraphqlLanguageFlag(): void {
  registered = false;
}
