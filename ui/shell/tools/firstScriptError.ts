import type { PipelineResult } from "../../foundation/store";

const SCRIPT_STAGES = new Set<string>(["pre-request", "post-response", "tests"]);

/** The message of the first failed stage of a script pipeline, or null when none failed. */
export function firstScriptError(pipeline: PipelineResult | undefined): string | null {
  if (!pipeline) return null;
  for (const stage of [pipeline.preRequest, pipeline.postResponse, pipeline.tests]) {
    if (stage && (stage.success === false || typeof stage.error === "string")) return stage.error || "Script error";
  }
  // Only the script stages count; a failed HTTP exchange is not a script error.
  const failed = pipeline.timeline?.find((entry) => !entry.success && SCRIPT_STAGES.has(entry.stage));
  return failed ? failed.error || "Script error" : null;
}
