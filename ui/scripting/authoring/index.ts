// Writing scripts: the editor's language set-up over the script API, and the templates.
export { configureScriptLanguage, opensApiSuggestions, type ScriptLanguageApi } from "./configureScriptLanguage";
export { SCRIPT_API_TYPINGS, SCRIPT_TYPINGS_PATH } from "./scriptTypings";
export { SCRIPT_TABS, SCRIPT_TEMPLATES, templateTarget, templatesForTab, type ScriptTab, type ScriptTemplate } from "./scriptTemplates";
