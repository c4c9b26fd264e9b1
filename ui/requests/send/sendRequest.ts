import {
  addHistory,
  createAppAsyncThunk,
  failureMessage,
  setLoading,
  setResponse,
  setScriptConsoleVisible,
  setScriptPipelineResult,
  setScriptRunning,
  UNTITLED_REQUEST,
  updateTab,
  warnOnFailure,
  type PipelineResult as StoredPipelineResult,
  type StoredResponse,
} from "../../foundation/store";
import type { HttpResponsePayload } from "../../foundation/host";
import { whenIdle } from "../../foundation/workers";
import { ingestSetCookies, type CookieRecord } from "../cookies";
import { OFF_THREAD_CHARS, stringifyResponse } from "../payload";
// The modules themselves rather than their indexes: those also carry views, and
// this action is loaded in Node by the integration tests and the benchmark.
import { appendNetworkLog, createNetworkLogEntry } from "../networkLog";
import { recordQuerySupport, type QueryCapability } from "../queryMethod";
import { hasScriptError, type PipelineResult, type ScriptExecutionResult } from "../scriptRunner";
import { findRootFolderId, selectActiveVariables } from "../variables";
import { failureRecord, type FailureCategory } from "./failureRecord";
import { persistScriptCookieChanges, persistScriptVariableChanges } from "./persistScriptChanges";
import { runRequestPipeline } from "./runRequestPipeline";

export const NO_REQUEST_DRAFT = "No request draft found";
export const REQUEST_ABORTED = "Request aborted by pre-request script";
export const REQUEST_FAILED = "Request failed";

/*
 * Each send of a tab takes the next number; only the tab's newest send may
 * store results, so an earlier send whose answer arrives later cannot replace
 * the newer one's. What happened on the wire (cookies, variables, the log and
 * history) is still recorded for every send.
 */
let sendCounter = 0;
const newestSendByTab = new Map<string, number>();

function beginSend(tabId: string): () => boolean {
  sendCounter += 1;
  const sequence = sendCounter;
  newestSendByTab.set(tabId, sequence);
  return () => newestSendByTab.get(tabId) === sequence;
}

// The scriptExecution slice keeps a stage's error as its message text, its stack beside it for the console.
function toStoredStage(stage: ScriptExecutionResult | undefined) {
  if (!stage) return undefined;
  return { ...stage, error: stage.error?.message, ...(stage.error?.stack ? { errorStack: stage.error.stack } : {}), testResults: stage.tests };
}

function toStoredPipeline(pipeline: PipelineResult): StoredPipelineResult {
  return {
    ...pipeline,
    preRequest: toStoredStage(pipeline.preRequest),
    postResponse: toStoredStage(pipeline.postResponse),
    tests: toStoredStage(pipeline.tests),
    // The slice's timeline type names only the script stages; the http entry sits between them.
    timeline: pipeline.timeline as StoredPipelineResult["timeline"],
  };
}

function querySupportOf(url: string, response: HttpResponsePayload, method: string): QueryCapability | null {
  // A URL as written often holds a reference ("{{base}}/items") and has no host to record; asking first
  // spares the thrown parse error, whose stack trace costs more than the rest of the verdict.
  if (!URL.canParse(url)) return null;
  try {
    return recordQuerySupport(url, response, method);
  } catch {
    return null;
  }
}

/** Sends the request of a tab through the pipeline and stores what happened. */
export const sendRequest = createAppAsyncThunk("request/send", async (tabId: string, { dispatch, getState, rejectWithValue }) => {
  const isNewest = beginSend(tabId);
  let failureStored = false;
  // Storing the script results and the response already lowers both flags; an action that would change
  // nothing is not dispatched, since every dispatch runs every reducer and every subscribed selector.
  const clearFlags = () => {
    if (!isNewest()) return;
    const state = getState();
    if (state.scriptExecution.byTab[tabId]?.running !== false) dispatch(setScriptRunning({ tabId, running: false }));
    if (state.response.loading[tabId] !== false) dispatch(setLoading({ tabId, loading: false }));
  };
  const storeFailure = (category: FailureCategory, message: string) => {
    failureStored = true;
    if (!isNewest()) return;
    clearFlags();
    dispatch(setResponse({ tabId, response: failureRecord(category, message) }));
  };

  const draft = getState().request.drafts[tabId];
  if (!draft) {
    storeFailure("Error", NO_REQUEST_DRAFT);
    return rejectWithValue(NO_REQUEST_DRAFT);
  }

  try {
    dispatch(setLoading({ tabId, loading: true }));
    dispatch(setScriptRunning({ tabId, running: true }));
    const state = getState();
    const rootCollectionId = findRootFolderId(draft.collectionId, state.collections.folders);
    const variables = selectActiveVariables(state, draft.collectionId ?? null);
    const startedAt = Date.now();

    const result = await runRequestPipeline({
      request: draft,
      variables,
      cookies: jarOf(state),
      folders: state.collections.folders,
      settings: { ignoreSsl: state.settings.ignoreSsl, timeoutMs: state.settings.timeoutMs },
      requestName: draft.name,
    });

    const stages = [result.pipeline.preRequest, result.pipeline.postResponse, result.pipeline.tests];
    await persistScriptCookieChanges(dispatch, result.resolvedRequest.url || draft.url, stages.flatMap((stage) => stage?.cookieChanges ?? []));
    await persistScriptVariableChanges(dispatch, getState, stages.flatMap((stage) => stage?.variableChanges ?? []), rootCollectionId);
    const setCookies = result.response?.set_cookies ?? [];
    // The response is shown whether or not its cookies could be stored.
    if (setCookies.length > 0) await dispatch(ingestSetCookies({ setCookies })).then(warnOnFailure);
    // The draft stays as the user wrote it: the inherited headers and auth are the folders', not the request's.

    const scriptFailed = hasScriptError(result.pipeline);
    const response = result.response;
    if (!response) {
      const category: FailureCategory = result.skipped ? "Aborted" : "Error";
      const message = result.skipped ? REQUEST_ABORTED : result.errorMessage || REQUEST_FAILED;
      if (isNewest()) dispatch(setScriptPipelineResult({ tabId, result: toStoredPipeline(result.pipeline) }));
      dispatch(
        appendNetworkLog(
          createNetworkLogEntry({
            method: result.request.method || draft.method,
            url: result.resolvedRequest.url || draft.url,
            durationMs: Date.now() - startedAt,
            startedAt,
            tabId,
            error: message,
          }),
        ),
      );
      if (scriptFailed && isNewest()) dispatch(setScriptConsoleVisible(true));
      storeFailure(category, message);
      clearFlags();
      return rejectWithValue(message);
    }

    const querySupport = querySupportOf(result.request.url, response, result.request.method);
    if (isNewest()) {
      dispatch(setScriptPipelineResult({ tabId, result: toStoredPipeline(result.pipeline) }));
      dispatch(setResponse({ tabId, response: { ...response, query_support: querySupport } as StoredResponse }));
      if (scriptFailed) dispatch(setScriptConsoleVisible(true));
    }
    dispatch(
      appendNetworkLog(
        createNetworkLogEntry({
          method: result.request.method,
          // The address contacted, its variables filled in, not the template the tab holds.
          url: result.resolvedRequest.url || result.request.url,
          statusCode: response.status,
          durationMs: response.duration_ms,
          sizeBytes: response.size_bytes,
          startedAt,
          tabId,
        }),
      ),
    );
    // Not awaited: the row is written in the background, and a failure is only logged. A large
    // response is written out by the JSON worker, so the page's thread does not serialise its body again;
    // asked for once the page is idle, after the view has asked for the body's layout and built it, since
    // the row's text crosses the page's thread twice (from the JSON worker, to the wire worker).
    const request = result.request;
    const addRow = (responseSnapshot: string) =>
      dispatch(
        addHistory({
          request_id: request.id,
          method: request.method,
          url: request.url,
          status_code: response.status,
          duration_ms: response.duration_ms,
          response_size: response.size_bytes,
          request_snapshot_json: JSON.stringify(request),
          response_snapshot_json: responseSnapshot,
        }),
      ).then(warnOnFailure);
    const writeRow = () => {
      const responseSnapshot = stringifyResponse(response);
      void (typeof responseSnapshot === "string" ? addRow(responseSnapshot) : responseSnapshot.then(addRow));
    };
    if (typeof response.body === "string" && response.body.length > OFF_THREAD_CHARS) whenIdle(writeRow);
    else writeRow();
    if (isNewest()) {
      const title = result.request.name || result.request.url || UNTITLED_REQUEST;
      const tab = getState().tabs.tabs.find((candidate) => candidate.id === tabId);
      if (tab && tab.title !== title) dispatch(updateTab({ id: tabId, changes: { title } }));
    }
    clearFlags();
    return response;
  } catch (error) {
    const message = failureMessage(error) || REQUEST_FAILED;
    if (failureStored) clearFlags();
    else storeFailure("Error", message);
    return rejectWithValue(message);
  } finally {
    if (isNewest()) newestSendByTab.delete(tabId);
  }
});

function jarOf(state: { cookies: { cookies?: CookieRecord[] } }): CookieRecord[] {
  return Array.isArray(state.cookies.cookies) ? state.cookies.cookies : [];
}
