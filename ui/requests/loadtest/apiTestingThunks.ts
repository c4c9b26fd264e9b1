import { createAppAsyncThunk } from "../../foundation/store";
import { selectActiveVariables } from "../variables";
import { validateLoadTestConfig } from "./config";
import { runLoadTest } from "./engine";
import { beginApiTestingRun, setApiTestingError, setApiTestingRunSnapshot, setApiTestingRunning, setApiTestingView } from "./apiTestingSlice";
import type { LoadTestRunSnapshot } from "./snapshot";

// One load test per page: a new start aborts the run before it.
let activeLoadTestController: AbortController | null = null;

/** Validates and runs the configuration in the store; resolves with the final snapshot. */
export const startApiTest = createAppAsyncThunk("apiTesting/start", async (_: void, { dispatch, getState, rejectWithValue }) => {
  const state = getState();
  const { config } = state.apiTesting;
  const validation = validateLoadTestConfig(config);
  if (!validation.ok) {
    const message = validation.errors[0] ?? "Invalid config";
    dispatch(setApiTestingError(message));
    dispatch(setApiTestingView("config"));
    return rejectWithValue(message);
  }
  activeLoadTestController?.abort();
  const controller = new AbortController();
  activeLoadTestController = controller;
  dispatch(beginApiTestingRun());

  const activeTabId = state.tabs.activeTabId;
  const draft = activeTabId ? state.request.drafts[activeTabId] : undefined;
  const variables = selectActiveVariables(state, draft?.collectionId ?? null);
  try {
    const final: LoadTestRunSnapshot = await runLoadTest({
      config,
      variables,
      cookies: Array.isArray(state.cookies.cookies) ? state.cookies.cookies : [],
      ignoreSsl: state.settings.ignoreSsl,
      signal: controller.signal,
      onUpdate: (snapshot) => dispatch(setApiTestingRunSnapshot(snapshot)),
    });
    return final;
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    if (!controller.signal.aborted) {
      dispatch(setApiTestingError(message));
      dispatch(setApiTestingView("config"));
      dispatch(setApiTestingRunning(false));
    }
    return rejectWithValue(message);
  } finally {
    if (activeLoadTestController === controller) activeLoadTestController = null;
    const phase = getState().apiTesting.run.phase;
    if (phase !== "running" && phase !== "stopping") dispatch(setApiTestingRunning(false));
  }
});

/** Fires the abort signal of the run in progress; the run reports its own winding down. */
export const stopApiTest = createAppAsyncThunk("apiTesting/stop", async (_: void): Promise<void> => {
  activeLoadTestController?.abort();
});
