import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export interface ScriptLogLine {
  level?: string;
  message?: string;
  [key: string]: unknown;
}

/**
 * One `test` a script ran, as the send pipeline, the runner and their views keep it. A script
 * gives the error with its parts; a record kept before that may hold its message alone.
 */
export interface ScriptTestResult {
  name: string;
  status: "passed" | "failed" | "skipped";
  durationMs: number;
  error?: string | { message?: string; stack?: string };
}

/** A test's error message, whichever form its error has. */
export function testErrorMessage(test: Pick<ScriptTestResult, "error">): string | undefined {
  return typeof test.error === "string" ? test.error : test.error?.message;
}

/** One stage's outcome; `error` is set when that stage failed. */
export interface ScriptExecutionResult {
  success?: boolean;
  error?: string;
  logs?: ScriptLogLine[];
  testResults?: ScriptTestResult[];
  [key: string]: unknown;
}

export interface PipelineTimelineEntry {
  stage: "pre-request" | "post-response" | "tests";
  durationMs: number;
  success: boolean;
  error?: string;
}

export interface PipelineResult {
  preRequest?: ScriptExecutionResult;
  postResponse?: ScriptExecutionResult;
  tests?: ScriptExecutionResult;
  timeline: PipelineTimelineEntry[];
  [key: string]: unknown;
}

export interface TabScriptState {
  running: boolean;
  pipeline?: PipelineResult;
  preRequest?: ScriptExecutionResult;
  postResponse?: ScriptExecutionResult;
  tests?: ScriptExecutionResult;
  logs: ScriptLogLine[];
  testResults: ScriptTestResult[];
}

export interface ScriptExecutionState {
  /** Tab id → script state; a tab that never ran a script has no entry. */
  byTab: Record<string, TabScriptState>;
}

const STAGES = ["preRequest", "postResponse", "tests"] as const;

const scriptExecutionSlice = createSlice({
  name: "scriptExecution",
  initialState: (): ScriptExecutionState => ({ byTab: {} }),
  reducers: {
    setScriptRunning(state, action: PayloadAction<{ tabId: string; running: boolean }>) {
      const entry = state.byTab[action.payload.tabId];
      if (entry) entry.running = action.payload.running;
      else state.byTab[action.payload.tabId] = { running: action.payload.running, logs: [], testResults: [] };
    },
    setScriptPipelineResult(state, action: PayloadAction<{ tabId: string; result: PipelineResult }>) {
      const { result } = action.payload;
      const stages = STAGES.map((stage) => result[stage]).filter((stage): stage is ScriptExecutionResult => !!stage);
      state.byTab[action.payload.tabId] = {
        running: false,
        pipeline: result,
        ...(result.preRequest ? { preRequest: result.preRequest } : {}),
        ...(result.postResponse ? { postResponse: result.postResponse } : {}),
        ...(result.tests ? { tests: result.tests } : {}),
        logs: stages.flatMap((stage) => stage.logs ?? []),
        testResults: stages.flatMap((stage) => stage.testResults ?? []),
      };
    },
    clearScriptExecution(state, action: PayloadAction<string>) {
      delete state.byTab[action.payload];
    },
    clearAllScriptExecutions(state) {
      state.byTab = {};
    },
  },
});

export const { setScriptRunning, setScriptPipelineResult, clearScriptExecution, clearAllScriptExecutions } = scriptExecutionSlice.actions;
export const scriptExecutionReducer = scriptExecutionSlice.reducer;
