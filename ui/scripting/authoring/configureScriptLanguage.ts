import { SCRIPT_API_TYPINGS, SCRIPT_TYPINGS_PATH } from "./scriptTypings";

// What the set-up uses of the code editor's JavaScript/TypeScript language service.
interface LanguageServiceDefaults {
  setCompilerOptions(options: Record<string, unknown>): void;
  setDiagnosticsOptions(options: { noSemanticValidation?: boolean; noSyntaxValidation?: boolean; diagnosticCodesToIgnore?: number[] }): void;
  addExtraLib(content: string, filePath?: string): unknown;
}

export interface ScriptLanguageApi {
  typescript: {
    javascriptDefaults: LanguageServiceDefaults;
    typescriptDefaults: LanguageServiceDefaults;
    ScriptTarget: { ES2020: number };
  };
}

// A script is the body of an async function, so a top-level await (1375, and
// 1378 once the language service takes the file for a module) or return (1108)
// is no error in it.
const SCRIPT_BODY_CODES = [1375, 1378, 1108];

/** JavaScript checked as TypeScript against the script API; running it again changes nothing. */
export function configureScriptLanguage(api: ScriptLanguageApi): void {
  const { javascriptDefaults, typescriptDefaults, ScriptTarget } = api.typescript;
  for (const defaults of [javascriptDefaults, typescriptDefaults]) {
    defaults.setCompilerOptions({
      target: ScriptTarget.ES2020,
      allowNonTsExtensions: true,
      allowJs: true,
      checkJs: true,
      noEmit: true,
      lib: ["es2020"],
    });
    defaults.setDiagnosticsOptions({
      noSemanticValidation: false,
      noSyntaxValidation: false,
      ...(defaults === javascriptDefaults ? { diagnosticCodesToIgnore: SCRIPT_BODY_CODES } : {}),
    });
    // The same path replaces the copy added before.
    defaults.addExtraLib(SCRIPT_API_TYPINGS, SCRIPT_TYPINGS_PATH);
  }
}

const API_MEMBER = /(?:^|[^\w$])(?:zv|korvane|pm|bru|res)\.$/;

/** Whether the text of a line up to the cursor has just typed a dot after one of the API's names. */
export function opensApiSuggestions(lineBeforeCursor: string): boolean {
  return API_MEMBER.test(lineBeforeCursor);
}
