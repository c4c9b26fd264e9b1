import { requestRowToDraft } from "../foundation/db";
import { newId, type RequestRecord } from "../foundation/model";
import { createAppAsyncThunk, failureMessage, type RootState } from "../foundation/store";
import { ingestSetCookies, type CookieRecord } from "../requests/cookies";
import { appendNetworkLogEntries, createNetworkLogEntry } from "../requests/networkLog";
import { persistScriptCookieChanges } from "../requests/send";
import { selectActiveVariables } from "../requests/variables";
import { beginRun, endRun } from "./activeRun";
import { iterationRows } from "./dataFiles";
import { runCollection } from "./engine";
import { filterQueueByTags } from "./queue";
import { createRunNoticeQueue } from "./runNotices";
import { runnerItemsUpsert, runnerPreviewsDropped, runnerRunFinished, runnerRunStarted } from "./runnerSlice";
import type { RunnerResultItem, RunnerRunOutcome } from "./runnerTypes";

export const NO_RUNNER_SESSION = "No runner session";
export const COLLECTION_RUN_FAILED = "Collection run failed";

const jarOf = (state: RootState): CookieRecord[] => (Array.isArray(state.cookies.cookies) ? state.cookies.cookies : []);

/**
 * Runs the session's selection on the engine. The notices of a run reach the
 * slice only while the run is still the session's: once another run started,
 * or the session was closed or replaced, they are dropped and the run is
 * cancelled.
 */
export const startRun = createAppAsyncThunk("runner/start", async (_: void, { dispatch, getState, rejectWithValue }): Promise<RunnerRunOutcome> => {
  const state = getState();
  const { config } = state.runner;
  if (!config) return rejectWithValue(NO_RUNNER_SESSION) as never;

  const controller = beginRun();
  const selected = new Set(state.runner.selectedRequestIds);
  const queue = filterQueueByTags(
    state.runner.queue.filter((item) => selected.has(item.requestId)),
    config.includeTags,
    config.excludeTags,
  );
  const rows = iterationRows(config.iterations, config.dataRows);
  const variables = selectActiveVariables(state, config.collectionId);
  const runId = newId();
  dispatch(runnerRunStarted({ runId, startedAt: Date.now() }));

  const requestsById = new Map<string, RequestRecord>(state.collections.requests.map((row) => [row.id, row]));
  const isOwn = () => {
    const runner = getState().runner;
    if (runner.config !== null && runner.runId === runId) return true;
    controller.abort();
    return false;
  };
  const notices = createRunNoticeQueue(({ items, logEntries }) => {
    if (!isOwn()) return;
    dispatch(runnerItemsUpsert(items));
    dispatch(appendNetworkLogEntries(logEntries));
  });
  const upsert = (item: RunnerResultItem) => {
    if (isOwn()) notices.item(item);
    else notices.discard();
  };

  try {
    const outcome = await runCollection({
      config,
      queue,
      iterationRows: rows,
      variables: { ...variables },
      folders: state.collections.folders,
      settings: { ignoreSsl: state.settings.ignoreSsl, timeoutMs: state.settings.timeoutMs },
      signal: controller.signal,
      callbacks: {
        onItemStart: upsert,
        onItemComplete(item) {
          upsert(item);
          notices.logEntry(
            createNetworkLogEntry({
              method: item.method,
              url: item.requestUrl ?? "",
              statusCode: item.httpStatus ?? null,
              durationMs: item.durationMs ?? null,
              sizeBytes: item.responsePreview?.size_bytes ?? null,
              error: item.errorMessage,
            }),
          );
        },
        async onCookieIngest(setCookies) {
          await dispatch(ingestSetCookies({ setCookies })).unwrap();
        },
        onScriptCookies: (url, changes) => persistScriptCookieChanges(dispatch, url, changes),
        getCookies: () => jarOf(getState()),
        loadRequest(requestId) {
          const row = requestsById.get(requestId);
          return row ? requestRowToDraft(row) : null;
        },
        onPreviewsDropped(resultIds) {
          // The waiting notices may hold the results whose previews go.
          notices.flush();
          if (isOwn()) dispatch(runnerPreviewsDropped(resultIds));
        },
      },
    });
    notices.flush();
    if (isOwn()) dispatch(runnerRunFinished({ finishedAt: Date.now(), cancelled: outcome.cancelled }));
    return outcome;
  } catch (error) {
    const message = failureMessage(error) || COLLECTION_RUN_FAILED;
    notices.flush();
    if (isOwn()) dispatch(runnerRunFinished({ finishedAt: Date.now(), cancelled: controller.signal.aborted, error: message }));
    return rejectWithValue(message) as never;
  } finally {
    endRun(controller);
  }
});
