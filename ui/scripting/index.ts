// Scripting: the sandbox that runs scripts, the check and the records of an execution.
export * from "./sandbox";
export * from "./protocol";
export { validateScript, type ScriptCheck } from "./check";
export * from "./authoring";
export * from "./console";
