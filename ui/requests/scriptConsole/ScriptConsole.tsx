import { Terminal, Trash2 } from "lucide-react";
import { cn } from "../../foundation/kit";
import { clearScriptExecution, useAppDispatch, useAppSelector, type ScriptExecutionResult, type ScriptLogLine } from "../../foundation/store";
import { LOG_LEVEL_COLORS, LOG_LEVEL_SYMBOLS, shownVariableValue, type LogLevel } from "../../scripting";
import { firstScriptError } from "../response";

export interface ConsoleVariableChange {
  key: string;
  value: unknown;
  scope: string;
}

export interface ScriptConsoleProps {
  logs: readonly ScriptLogLine[];
  variableChanges?: readonly ConsoleVariableChange[];
  error?: { message: string; stack?: string } | null;
  errorPhase?: string | null;
  onClear?: () => void;
}

const levelOf = (line: ScriptLogLine): LogLevel => (typeof line.level === "string" && line.level in LOG_LEVEL_SYMBOLS ? (line.level as LogLevel) : "log");

function LogItem({ line }: { line: ScriptLogLine }) {
  const level = levelOf(line);
  const time = typeof line.timestamp === "number" ? new Date(line.timestamp).toLocaleTimeString() : "";
  return (
    <li className="px-3 py-1.5" data-console-log={level}>
      <div className="flex items-center gap-2 text-[11px] text-muted-foreground">
        <span>{time}</span>
        <span data-console-script-type>{String(line.scriptType ?? "").toUpperCase()}</span>
        <span data-console-level className={cn("font-bold", LOG_LEVEL_COLORS[level])}>{`${LOG_LEVEL_SYMBOLS[level]} ${level}`}</span>
      </div>
      <pre className={cn("whitespace-pre-wrap break-words", LOG_LEVEL_COLORS[level])}>{String(line.message ?? "")}</pre>
    </li>
  );
}

/** The variables the scripts set, the first script error and every console entry of one send. */
export function ScriptConsole({ logs, variableChanges = [], error, errorPhase, onClear }: ScriptConsoleProps) {
  const hasContent = logs.length > 0 || variableChanges.length > 0 || !!error;
  return (
    <div className="flex h-full min-h-0 flex-col" data-script-console>
      <div className="flex h-7 shrink-0 items-center gap-1.5 border-b border-border px-3 text-xs">
        <Terminal className="size-3.5" />
        <span>Console</span>
        {onClear && hasContent ? (
          <button
            type="button"
            onClick={onClear}
            className="ml-auto flex items-center gap-1 rounded-sm px-1.5 py-0.5 text-muted-foreground hover:bg-accent hover:text-foreground"
          >
            <Trash2 className="size-3" />
            Clear
          </button>
        ) : null}
      </div>
      {!hasContent ? (
        <div className="flex flex-1 items-center justify-center p-4 text-center text-xs text-muted-foreground">
          Send a request to see script output — e.g. "Saved authToken" or errors
        </div>
      ) : (
        <ul className="min-h-0 flex-1 divide-y divide-border/60 overflow-auto font-mono text-xs">
          {variableChanges.map((change, index) => (
            <li key={`variable-${index}`} className="bg-green-500/5 px-3 py-1.5 text-green-700 dark:text-green-400" data-console-variable>
              {"✓ Set "}
              <b>{change.key}</b>
              <span className="text-muted-foreground">{` (${change.scope})`}</span>
              {" = "}
              <span className="text-foreground">{shownVariableValue(change.key, change.value)}</span>
            </li>
          ))}
          {error ? (
            <li className="bg-destructive/5 px-3 py-2 text-destructive" data-console-error>
              <div>
                <b>Script error</b>
                {errorPhase ? ` · ${errorPhase}` : ""}
              </div>
              <div className="whitespace-pre-wrap break-words">{error.message}</div>
              {error.stack ? <pre className="mt-1 whitespace-pre-wrap break-words text-[11px] opacity-70">{error.stack}</pre> : null}
            </li>
          ) : null}
          {logs.map((line, index) => (
            <LogItem key={typeof line.id === "string" ? line.id : `log-${index}`} line={line} />
          ))}
        </ul>
      )}
    </div>
  );
}

const stageChanges = (stage: ScriptExecutionResult | undefined): ConsoleVariableChange[] =>
  Array.isArray(stage?.variableChanges) ? (stage.variableChanges as ConsoleVariableChange[]) : [];

/** The console of one request tab, from its last send's script results. */
export function TabScriptConsole({ tabId }: { tabId: string }) {
  const dispatch = useAppDispatch();
  const entry = useAppSelector((state) => state.scriptExecution.byTab[tabId]);
  const failure = firstScriptError(entry?.pipeline);
  const failedStage = failure ? entry?.pipeline?.[failure.phase === "Pre-request" ? "preRequest" : failure.phase === "Post-response" ? "postResponse" : "tests"] : undefined;
  const stack = typeof failedStage?.errorStack === "string" ? failedStage.errorStack : undefined;
  return (
    <ScriptConsole
      logs={entry?.logs ?? []}
      variableChanges={[...stageChanges(entry?.preRequest), ...stageChanges(entry?.postResponse), ...stageChanges(entry?.tests)]}
      error={failure ? { message: failure.message, ...(stack ? { stack } : {}) } : null}
      errorPhase={failure?.phase ?? null}
      onClear={() => dispatch(clearScriptExecution(tabId))}
    />
  );
}

/** The tools panel's console: the active request tab's, or a hint without one. */
export function ScriptConsolePanel({ tabId }: { tabId: string | null }) {
  if (!tabId) {
    return <div className="flex size-full items-center justify-center p-4 text-xs text-muted-foreground">Open a request tab to view script console output.</div>;
  }
  return <TabScriptConsole tabId={tabId} />;
}
