// The static check of a script text: the lint the user sees before anything runs.
export { EVAL_NOT_ALLOWED, FORBIDDEN_IDENTIFIERS, FORBIDDEN_OBJECTS, IMPORT_NOT_ALLOWED, validateScript, type ScriptCheck } from "./validateScript";
