import { getScriptSandbox, SCRIPT_EXECUTION_CANCELLED, type ScriptContext, type ScriptType } from "../../scripting";
import { resolveDynamicVariables } from "../variables";
import { applyVariableChange, copyScopes } from "./scopes";
import type {
  PipelineResult,
  PipelineTimelineEntry,
  ScriptExecutionResult,
  ScriptPipelineInput,
  ScriptRequestView,
  ScriptRunOptions,
  ScriptRunner,
} from "./scriptTypes";
import type { VariableScopes } from "../variables";

export { SCRIPT_EXECUTION_CANCELLED };
export const DEFAULT_SCRIPT_TIMEOUT_MS = 10_000;

const isBlank = (text: string | undefined): boolean => typeof text !== "string" || text.trim() === "";

/** Runs one script text; resolves to its result, rejects only on cancellation or a failure of the worker. */
export type ScriptExecutor = (script: string, context: ScriptContext, options: Pick<ScriptRunOptions, "onSendRequest" | "signal">) => Promise<ScriptExecutionResult>;

const sandboxExecutor: ScriptExecutor = (script, context, options) =>
  getScriptSandbox().execute(script, context, options) as Promise<ScriptExecutionResult>;

type StageKey = "preRequest" | "postResponse" | "tests";
const STAGES: Record<ScriptType, { key: StageKey; stage: PipelineTimelineEntry["stage"] }> = {
  "pre-request": { key: "preRequest", stage: "pre-request" },
  "post-response": { key: "postResponse", stage: "post-response" },
  test: { key: "tests", stage: "tests" },
};

/** A runner of the script stages over an executor of single scripts. */
export function createScriptRunner(execute: ScriptExecutor): ScriptRunner {
  return {
    async runPipeline(input: ScriptPipelineInput): Promise<PipelineResult> {
      let request: ScriptRequestView = structuredClone(input.request);
      let variables: VariableScopes = copyScopes(input.variables);
      const result: PipelineResult = { request, variables, timeline: [], aborted: false };
      const base = {
        requestId: input.requestId,
        requestName: input.requestName,
        iterationData: input.iterationData ?? {},
        iteration: input.iteration ?? 1,
        iterationCount: input.iterationCount ?? 1,
      };
      const timeoutMs = input.options.timeoutMs ?? DEFAULT_SCRIPT_TIMEOUT_MS;

      const runStage = async (script: string, scriptType: ScriptType, withResponse: boolean): Promise<ScriptExecutionResult> => {
        const started = performance.now();
        const context: ScriptContext = {
          ...base,
          scriptType,
          timeoutMs,
          request: request as ScriptContext["request"],
          ...(withResponse && input.response ? { response: input.response } : {}),
          variables,
          cookies: input.cookies,
        };
        const outcome = await execute(script, context, { onSendRequest: input.options.onSendRequest, signal: input.options.signal });
        const { key, stage } = STAGES[scriptType];
        result[key] = outcome;
        result.timeline.push({
          stage,
          durationMs: performance.now() - started,
          success: outcome.success,
          ...(outcome.error ? { error: outcome.error.message } : {}),
        });
        // A later change of the same scope and key wins.
        for (const change of outcome.variableChanges) variables = applyVariableChange(variables, change);
        result.variables = variables;
        if (typeof outcome.nextRequestName === "string" && outcome.nextRequestName !== "") result.nextRequestName = outcome.nextRequestName;
        return outcome;
      };

      if (!isBlank(input.preRequestScript)) {
        const outcome = await runStage(resolveDynamicVariables(input.preRequestScript!), "pre-request", false);
        if (outcome.requestChanges) {
          request = { ...request, ...(outcome.requestChanges as ScriptRequestView) };
          result.request = request;
        }
        if (outcome.aborted) {
          result.aborted = true;
          return result;
        }
        if (!outcome.success) return result;
      }
      if (input.response !== undefined) {
        if (!isBlank(input.postResponseScript)) {
          const outcome = await runStage(input.postResponseScript!, "post-response", true);
          if (outcome.aborted) result.aborted = true;
        }
        if (!isBlank(input.testScript)) await runStage(input.testScript!, "test", true);
      }
      return result;
    },
  };
}

/** The page's one script runner. */
export const scriptRunner: ScriptRunner = createScriptRunner(sandboxExecutor);
