import { runScriptStage } from "../../foundation/standins";
import { copyScopes } from "./scopes";
import type { PipelineResult, PipelineTimelineEntry, ScriptExecutionResult, ScriptPipelineInput, ScriptRunner } from "./scriptTypes";

export { SCRIPTING_NOT_AVAILABLE } from "../../foundation/standins";
export const SCRIPT_EXECUTION_CANCELLED = "Script execution cancelled";
export const DEFAULT_SCRIPT_TIMEOUT_MS = 10_000;

const isBlank = (text: string | undefined): boolean => typeof text !== "string" || text.trim() === "";

type StageKey = "preRequest" | "postResponse" | "tests";

/**
 * Runs the stages whose scripts are not blank: the pre-request stage when a
 * pre-request script is given, else the post-response and test stages when a
 * response is given. A blank script is no stage at all.
 */
async function runPipeline(input: ScriptPipelineInput): Promise<PipelineResult> {
  const result: PipelineResult = {
    variables: copyScopes(input.variables),
    request: { ...input.request },
    timeline: [],
    aborted: false,
  };
  const stages: Array<[StageKey, PipelineTimelineEntry["stage"], string | undefined]> =
    input.response === undefined
      ? [["preRequest", "pre-request", input.preRequestScript]]
      : [
          ["postResponse", "post-response", input.postResponseScript],
          ["tests", "tests", input.testScript],
        ];
  for (const [key, stage, script] of stages) {
    if (isBlank(script)) continue;
    if (input.options.signal?.aborted) throw new Error(SCRIPT_EXECUTION_CANCELLED);
    const started = performance.now();
    const outcome: ScriptExecutionResult = runScriptStage(script ?? "");
    result[key] = outcome;
    result.timeline.push({ stage, durationMs: performance.now() - started, success: outcome.success, error: outcome.error?.message });
    if (key === "preRequest") {
      result.aborted = outcome.aborted;
      // A pre-request stage that did not succeed ends the call.
      if (!outcome.success) break;
    }
  }
  return result;
}

/** The page's one script runner. */
export const scriptRunner: ScriptRunner = { runPipeline };
