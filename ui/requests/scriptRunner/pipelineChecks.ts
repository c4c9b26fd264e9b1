import type { PipelineResult, ScriptExecutionResult } from "./scriptTypes";

type StageResults = Pick<PipelineResult, "preRequest" | "postResponse" | "tests">;

export type ScriptPhase = "Pre-request" | "Post-response" | "Tests";

const hasError = (stage: ScriptExecutionResult | undefined): boolean => !!stage?.error;

export function hasScriptError(pipeline: StageResults): boolean {
  return hasError(pipeline.preRequest) || hasError(pipeline.postResponse) || hasError(pipeline.tests);
}

/** The first stage that failed, in the order the stages run. */
export function firstScriptError(
  pipeline: StageResults | null | undefined,
): { phase: ScriptPhase; error: { message: string } } | null {
  if (!pipeline) return null;
  const stages: Array<[ScriptPhase, ScriptExecutionResult | undefined]> = [
    ["Pre-request", pipeline.preRequest],
    ["Post-response", pipeline.postResponse],
    ["Tests", pipeline.tests],
  ];
  for (const [phase, stage] of stages) {
    if (stage?.error) return { phase, error: stage.error };
  }
  return null;
}

export function hasScriptActivity(
  pipeline: (StageResults & Pick<PipelineResult, "timeline">) | null | undefined,
  logCount: number,
  testCount: number,
): boolean {
  if (logCount > 0 || testCount > 0) return true;
  if (!pipeline) return false;
  return pipeline.timeline.length > 0 || !!pipeline.preRequest || !!pipeline.postResponse || !!pipeline.tests;
}
