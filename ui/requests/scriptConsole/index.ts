// The script console of the tools panel: what a tab's last send's scripts set, failed on and logged.
export { ScriptConsole, ScriptConsolePanel, TabScriptConsole, type ConsoleVariableChange, type ScriptConsoleProps } from "./ScriptConsole";
