// A request draft as a code snippet for eighteen language and client pairs.
export {
  CODEGEN_LANGUAGES,
  DEFAULT_CODEGEN_CLIENT,
  DEFAULT_CODEGEN_LANGUAGE,
  defaultCodegenClient,
  getCodegenLanguage,
  type CodegenClient,
  type CodegenLanguage,
} from "./languages";
export { CODEGEN_GENERATORS, generateCodeSnippet, type CodegenChoice, type SnippetGenerator } from "./generate";
export { prepareSnippetRequest, type SnippetFormPart, type SnippetHeader, type SnippetRequest } from "./snippetRequest";
export { shellQuote, snippetBodyLiteral, snippetContentType, snippetHasBody, snippetHeaders, stringLiteral } from "./shared";
export { CODEGEN_PREFS_KEY, loadCodegenPrefs, saveCodegenPrefs, type CodegenPrefs } from "./prefs";
