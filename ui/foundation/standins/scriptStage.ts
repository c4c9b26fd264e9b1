export const SCRIPTING_NOT_AVAILABLE = "Scripting not available";

/**
 * Runs one script stage. Stands in until scripts run in their own worker: a
 * script text is never evaluated on the page, so every stage given a script
 * fails with this result, and the user sees why nothing ran.
 */
export function runScriptStage(_script: string) {
  return {
    success: false,
    aborted: false,
    error: { message: SCRIPTING_NOT_AVAILABLE },
    logs: [],
    tests: [],
    variableChanges: [],
    cookieChanges: [],
  };
}
