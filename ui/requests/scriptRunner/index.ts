// The script stages of a send: the runner's contract, the views scripts see of a request and a response, and their helpers.
export * from "./scriptTypes";
export { VARIABLE_SCOPES, applyVariableChange, copyScopes, emptyScopes, flattenScopes, scopesFromVariables, type VariableScope, type VariableScopes } from "./scopes";
export { applyScriptRequestChanges, loadTestRequestSnapshot, toScriptRequest, toScriptResponse, type LoadTestRequestPart } from "./scriptViews";
export { firstScriptError, hasScriptActivity, hasScriptError, type ScriptPhase } from "./pipelineChecks";
export { DEFAULT_SCRIPT_TIMEOUT_MS, SCRIPT_EXECUTION_CANCELLED, createScriptRunner, scriptRunner, type ScriptExecutor } from "./scriptRunner";
