import { newId, type FolderRecord, type RequestDraft } from "../foundation/model";
import type { HttpResponsePayload } from "../foundation/host";
import { RUN_CANCELLED, runRequestPipeline } from "../requests/send";
import type { ScriptTestResult } from "../foundation/store";
import {
  RUNNER_BODY_LIMIT,
  type RunnerCallbacks,
  type RunnerConfig,
  type RunnerDataRow,
  type RunnerItemOutcome,
  type RunnerQueueItem,
  type RunnerResultItem,
  type RunnerRunInput,
  type RunnerRunOutcome,
  type RunnerSettings,
} from "./runnerTypes";

export const REQUEST_NOT_FOUND = "Request not found";
export const ITEM_FAILED = "Request failed";
export const TRUNCATED_SUFFIX = "\n\n… [truncated for runner storage]";
export const nextRequestNotFound = (name: string) => `Next request not found: ${name}`;
export const parallelNextRequestWarning = (name: string) => `setNextRequest("${name}") ignored in parallel mode`;

/** Jumps by setNextRequest allowed in one iteration, per queued request, before the iteration is ended. */
export const JUMPS_PER_QUEUED_REQUEST = 100;
export const tooManyJumps = (limit: number) =>
  `setNextRequest jumped more than ${limit} times in this iteration; the iteration was ended (a script probably loops forever)`;

/** What the previews of one run may hold in all, in bytes (two per UTF-16 code unit); the oldest go first. */
export const RUNNER_PREVIEW_BUDGET_BYTES = 200 * 1024 * 1024;

const runCancelled = () => new Error(RUN_CANCELLED);

/** The final status of an item: skipped, else failed on an error, a failed test or (when asked) an HTTP error status. */
export function runnerItemStatus(
  skipped: boolean,
  errorMessage: string | undefined,
  httpStatus: number | undefined,
  failOnHttpError: boolean,
  tests: readonly ScriptTestResult[],
): RunnerResultItem["status"] {
  if (skipped) return "skipped";
  if (errorMessage) return "failed";
  if (tests.some((test) => test.status === "failed")) return "failed";
  if (failOnHttpError && httpStatus !== undefined && httpStatus >= 400) return "failed";
  return "passed";
}

/** The response as a result keeps it: none unless responses are saved, the body cut to the runner's limit. */
export function truncateForRunner(response: HttpResponsePayload | null | undefined, saveResponses: boolean): HttpResponsePayload | null {
  if (!response || !saveResponses) return null;
  if (typeof response.body !== "string" || response.body.length <= RUNNER_BODY_LIMIT) return response;
  return { ...response, body: response.body.slice(0, RUNNER_BODY_LIMIT) + TRUNCATED_SUFFIX };
}

/** Where the queue goes on after a setNextRequest: the next item of that name or id after the asking one, wrapping round; −1 when none. */
export function findNextRequestIndex(queue: readonly RunnerQueueItem[], name: string, fromIndex: number): number {
  const wanted = name.trim().toLowerCase();
  if (wanted === "") return -1;
  for (let step = 1; step <= queue.length; step += 1) {
    const index = (fromIndex + step) % queue.length;
    const item = queue[index];
    if (item.name.toLowerCase() === wanted || item.requestId.toLowerCase() === wanted) return index;
  }
  return -1;
}

/** Waits the time, or fails with "Run cancelled" as soon as the signal fires. */
export function cancellableDelay(ms: number, signal: AbortSignal): Promise<void> {
  if (ms <= 0) return Promise.resolve();
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(runCancelled());
    const onAbort = () => {
      clearTimeout(timer);
      reject(runCancelled());
    };
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

export interface RunnerItemInput {
  item: RunnerQueueItem;
  iteration: number;
  iterationCount: number;
  row: RunnerDataRow;
  variables: Readonly<Record<string, unknown>>;
  config: RunnerConfig;
  settings: RunnerSettings;
  folders: readonly FolderRecord[];
  signal: AbortSignal;
  callbacks: RunnerCallbacks;
  parallel: boolean;
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" ? message : "";
}

/** One request of one iteration through the send pipeline; never fails: a failure becomes a failed or skipped result. */
export async function runRunnerItem(input: RunnerItemInput): Promise<RunnerItemOutcome> {
  const { item, callbacks, config } = input;
  let variables: Record<string, unknown> = { ...input.variables };
  const running: RunnerResultItem = {
    id: newId(),
    requestId: item.requestId,
    name: item.name,
    folderPath: item.folderPath,
    method: item.method,
    iteration: input.iteration,
    status: "running",
    tests: [],
    logs: [],
  };
  callbacks.onItemStart(running);

  const finish = (result: RunnerResultItem, nextRequestName: string | null = null): RunnerItemOutcome => {
    callbacks.onItemComplete(result);
    return { result, variables, nextRequestName };
  };

  let request: RequestDraft | null;
  try {
    request = callbacks.loadRequest(item.requestId);
  } catch (error) {
    // A stored row that no longer reads as a request fails its item, not the run.
    return finish({ ...running, status: "failed", errorMessage: failureText(error) || ITEM_FAILED, durationMs: 0 });
  }
  if (!request) return finish({ ...running, status: "failed", errorMessage: REQUEST_NOT_FOUND, durationMs: 0 });

  try {
    const outcome = await runRequestPipeline({
      request,
      variables,
      cookies: callbacks.getCookies(),
      folders: input.folders,
      settings: input.settings,
      requestName: item.name,
      iterationData: input.row,
      iteration: input.iteration,
      iterationCount: input.iterationCount,
      signal: input.signal,
    });
    variables = outcome.variables;

    const stages = [outcome.pipeline.preRequest, outcome.pipeline.postResponse, outcome.pipeline.tests];
    const cookieChanges = stages.flatMap((stage) => stage?.cookieChanges ?? []);
    if (cookieChanges.length > 0) await callbacks.onScriptCookies(outcome.resolvedRequest.url || request.url, cookieChanges);
    const response = outcome.response;
    if (response && Array.isArray(response.set_cookies) && response.set_cookies.length > 0) await callbacks.onCookieIngest(response.set_cookies);

    let nextRequestName = outcome.nextRequestName ?? null;
    const logs = [...outcome.logs];
    if (input.parallel && nextRequestName) {
      logs.push({ id: newId(), level: "warn", message: parallelNextRequestWarning(nextRequestName), timestamp: Date.now(), scriptType: "pre-request", requestId: item.requestId });
      nextRequestName = null;
    }
    const result: RunnerResultItem = {
      ...running,
      status: runnerItemStatus(outcome.skipped, outcome.errorMessage, response?.status, config.failOnHttpError, outcome.tests),
      // Whole milliseconds, as every other time the program shows: the clock's fractions are noise.
      durationMs: Math.round(outcome.durationMs),
      tests: outcome.tests,
      logs,
      responsePreview: truncateForRunner(response, config.saveResponses),
      requestUrl: outcome.resolvedRequest.url,
    };
    if (response) result.httpStatus = response.status;
    if (outcome.errorMessage) result.errorMessage = outcome.errorMessage;
    if (outcome.skipped) result.skipReason = "skipRequest";
    return finish(result, nextRequestName);
  } catch (error) {
    const message = failureText(error) || ITEM_FAILED;
    if (message === RUN_CANCELLED) return finish({ ...running, status: "skipped", skipReason: "cancelled", errorMessage: message, durationMs: 0 });
    return finish({ ...running, status: "failed", errorMessage: message, durationMs: 0 });
  }
}

/**
 * Keeps the previews of a run's results within a budget: once the previews
 * kept pass it, the oldest are let go, in the run's list and in the store.
 */
function previewLedger(results: RunnerResultItem[], callbacks: RunnerCallbacks, budgetBytes: number) {
  const kept: Array<{ index: number; bytes: number }> = [];
  let total = 0;
  return (index: number) => {
    const body = results[index].responsePreview?.body;
    if (typeof body !== "string") return;
    const bytes = body.length * 2;
    kept.push({ index, bytes });
    total += bytes;
    const dropped: string[] = [];
    while (total > budgetBytes && kept.length > 1) {
      const oldest = kept.shift()!;
      total -= oldest.bytes;
      results[oldest.index] = { ...results[oldest.index], responsePreview: null };
      dropped.push(results[oldest.index].id);
    }
    if (dropped.length > 0) callbacks.onPreviewsDropped?.(dropped);
  };
}

function notFoundResult(asking: RunnerQueueItem, name: string, iteration: number, errorMessage: string): RunnerResultItem {
  return {
    id: newId(),
    requestId: asking.requestId,
    name: `setNextRequest(${name})`,
    folderPath: asking.folderPath,
    method: "—",
    iteration,
    status: "failed",
    errorMessage,
    tests: [],
    logs: [],
    durationMs: 0,
  };
}

export interface RunLoopOptions {
  /** The preview budget in bytes; the run's default unless given. */
  previewBudgetBytes?: number;
}

/** Every item one after another, each starting from the variables the one before handed on. */
export async function runSequential(input: RunnerRunInput, options: RunLoopOptions = {}): Promise<RunnerRunOutcome> {
  const { config, queue, signal, callbacks } = input;
  let carried: Record<string, unknown> = { ...input.variables };
  const results: RunnerResultItem[] = [];
  const admit = previewLedger(results, callbacks, options.previewBudgetBytes ?? RUNNER_PREVIEW_BUDGET_BYTES);
  const append = (result: RunnerResultItem) => admit(results.push(result) - 1);
  const jumpLimit = JUMPS_PER_QUEUED_REQUEST * queue.length;
  const iterationCount = input.iterationRows.length;

  for (const [position, row] of input.iterationRows.entries()) {
    const iteration = position + 1;
    let index = 0;
    let jumps = 0;
    while (index < queue.length) {
      if (signal.aborted) return { cancelled: true, results, variables: carried };
      const outcome = await runRunnerItem({
        item: queue[index],
        iteration,
        iterationCount,
        row,
        variables: carried,
        config,
        settings: input.settings,
        folders: input.folders,
        signal,
        callbacks,
        parallel: false,
      });
      carried = outcome.variables;
      append(outcome.result);
      if (config.stopOnFailure && outcome.result.status === "failed") return { cancelled: false, results, variables: carried };

      let next = index + 1;
      const name = outcome.nextRequestName;
      if (name) {
        const found = findNextRequestIndex(queue, name, index);
        if (found < 0) {
          const missing = notFoundResult(queue[index], name, iteration, nextRequestNotFound(name));
          callbacks.onItemComplete(missing);
          append(missing);
          if (config.stopOnFailure) return { cancelled: false, results, variables: carried };
        } else if (++jumps > jumpLimit) {
          const looping = notFoundResult(queue[index], name, iteration, tooManyJumps(jumpLimit));
          callbacks.onItemComplete(looping);
          append(looping);
          if (config.stopOnFailure) return { cancelled: false, results, variables: carried };
          break;
        } else {
          next = found;
        }
      }
      index = next;
      if (index < queue.length) {
        try {
          await cancellableDelay(config.delayMs, signal);
        } catch {
          return { cancelled: true, results, variables: carried };
        }
      }
    }
  }
  return { cancelled: false, results, variables: carried };
}

/** The tasks over the items with at most `limit` in flight; results in item order. The first failure fails the whole. */
export async function runWithConcurrency<Item, Result>(
  items: readonly Item[],
  limit: number,
  task: (item: Item, index: number) => Promise<Result>,
  signal: AbortSignal,
): Promise<Result[]> {
  const results = new Array<Result>(items.length);
  let nextIndex = 0;
  const worker = async () => {
    for (;;) {
      if (signal.aborted) throw runCancelled();
      const index = nextIndex;
      nextIndex += 1;
      if (index >= items.length) return;
      results[index] = await task(items[index], index);
    }
  };
  const workers = Array.from({ length: Math.min(Math.max(1, limit), items.length) }, worker);
  await Promise.all(workers);
  return results;
}

/** Each iteration's items at once, at most `concurrency` in flight; every item starts from the run's variables. */
export async function runParallel(input: RunnerRunInput, options: RunLoopOptions = {}): Promise<RunnerRunOutcome> {
  const { config, queue, signal, callbacks } = input;
  const start = input.variables;
  const results: RunnerResultItem[] = [];
  const admit = previewLedger(results, callbacks, options.previewBudgetBytes ?? RUNNER_PREVIEW_BUDGET_BYTES);
  const iterationCount = input.iterationRows.length;
  for (const [position, row] of input.iterationRows.entries()) {
    if (signal.aborted) return { cancelled: true, results, variables: start };
    let done: RunnerItemOutcome[];
    try {
      done = await runWithConcurrency(
        queue,
        Math.max(1, config.concurrency),
        (item) =>
          runRunnerItem({
            item,
            iteration: position + 1,
            iterationCount,
            row,
            variables: { ...start },
            config,
            settings: input.settings,
            folders: input.folders,
            signal,
            callbacks,
            parallel: true,
          }),
        signal,
      );
    } catch (error) {
      if (failureText(error) === RUN_CANCELLED) return { cancelled: true, results, variables: start };
      throw error;
    }
    for (const outcome of done) admit(results.push(outcome.result) - 1);
    if (config.stopOnFailure && done.some((outcome) => outcome.result.status === "failed")) break;
  }
  return { cancelled: false, results, variables: start };
}

/** Runs the queue: at once for an empty one, else in parallel or one after another. */
export function runCollection(input: RunnerRunInput, options: RunLoopOptions = {}): Promise<RunnerRunOutcome> {
  if (input.queue.length === 0) return Promise.resolve({ cancelled: false, results: [], variables: input.variables });
  return input.config.parallel ? runParallel(input, options) : runSequential(input, options);
}
