import { createRequestDraft, type RequestDraft } from "../../foundation/model";
import type { CookieRecord } from "../cookies";
import { buildRequestPayload, executeRequest, type HttpResponsePayload } from "../payload";
import type { VariableMap } from "../variables";
import type { LoadTestConfig } from "./config";
import {
  ERROR_MESSAGE_LENGTH,
  ErrorRateWindow,
  LatencyReservoir,
  MAX_ERROR_SAMPLES,
  MAX_TIMELINE_POINTS,
  countLatencyBucket,
  detectBreakingPoint,
  emptyLatencyBuckets,
  roundToTenth,
  type BreakingPoint,
  type LoadTestErrorSample,
  type LoadTestMetrics,
  type LoadTestTimelinePoint,
} from "./metrics";
import { loadTestProgressPct, planLoadTestWorkers, targetVusAt, type SpikePhase } from "./schedule";
import type { LoadTestPhase, LoadTestRunSnapshot } from "./snapshot";

export const SNAPSHOT_INTERVAL_MS = 200;
const MONITOR_TICK_MS = 100;
const SLOT_WAIT_MS = 5;
const PARKED_WAIT_MS = 50;
const CLOSING_GRACE_MS = 2000;
const CLOSING_POLL_MS = 50;
const DEFAULT_REQUEST_TIMEOUT_MS = 30000;
export const URL_IS_REQUIRED = "URL is required";

export interface LoadTestRunOptions {
  config: LoadTestConfig;
  signal: AbortSignal;
  onUpdate: (snapshot: LoadTestRunSnapshot) => void;
  variables: VariableMap;
  cookies?: readonly CookieRecord[];
  ignoreSsl?: boolean;
}

export interface LoadTestRequestOptions {
  ignoreSsl: boolean;
  timeoutMs: number;
}

function abortError(): Error {
  const error = new Error("Aborted");
  error.name = "AbortError";
  return error;
}

export function isAbortError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}

/** Waits `ms`; fails at once with the abort error when `signal` fires, leaving no listener behind. */
export function abortableDelay(ms: number, signal: AbortSignal): Promise<void> {
  if (ms <= 0) return Promise.resolve();
  if (signal.aborted) return Promise.reject(abortError());
  return new Promise((resolve, reject) => {
    const onAbort = () => {
      clearTimeout(timer);
      reject(abortError());
    };
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

// Host calls of every load test on this page that have not answered yet.
// A stopped run abandons its calls, but each still holds a connection in the
// host until it answers, so the next run's cap counts them too.
let hostCallsOutstanding = 0;

/** Load-test requests sent to the host that it has not answered yet, from any run on this page. */
export function outstandingLoadTestCalls(): number {
  return hostCallsOutstanding;
}

function trackedExecute(payload: Parameters<typeof executeRequest>[0]): Promise<HttpResponsePayload> {
  hostCallsOutstanding += 1;
  const settled = () => {
    hostCallsOutstanding -= 1;
  };
  let call: Promise<HttpResponsePayload>;
  try {
    call = executeRequest(payload);
  } catch (error) {
    settled();
    throw error;
  }
  call.then(settled, settled);
  return call;
}

function untilAborted<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return work;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortError());
    signal.addEventListener("abort", onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        if (signal.aborted) reject(abortError());
        else resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(signal.aborted ? abortError() : error);
      },
    );
  });
}

/** Sends one request of a run through `execute_request`; an abort before, during or at its answer fails with the abort error. */
export async function sendLoadTestRequest(
  draft: RequestDraft,
  options: LoadTestRequestOptions,
  variables: VariableMap,
  cookies: readonly CookieRecord[] = [],
  signal?: AbortSignal,
): Promise<HttpResponsePayload> {
  if (signal?.aborted) throw abortError();
  const payload = buildRequestPayload(draft, { ...options, variables, cookies });
  const response = await untilAborted(trackedExecute(payload), signal);
  return { ...response, final_url: response.final_url || payload.url };
}

/** The request every call of a run is built from. */
export function loadTestDraft(config: LoadTestConfig): RequestDraft {
  const { auth } = config;
  return {
    ...createRequestDraft("API Test"),
    method: config.method,
    url: String(config.url ?? "").trim(),
    headers: config.headers,
    params: config.params,
    bodyType: config.bodyType,
    body: config.body,
    auth: {
      type: config.authType as RequestDraft["auth"]["type"],
      bearer: auth?.bearer,
      apikey: auth?.apikey,
      basic: auth?.basic,
      oauth2: auth?.oauth2,
      jwt: auth?.jwt,
      custom: auth?.custom,
    },
  };
}

type EndReason = "completed" | "cancelled" | "failed" | "breaking";

interface Judged {
  isError: boolean;
  message: string;
  assertion: "pass" | "fail" | null;
}

// The verdicts of a request that went well, shared: most requests of a run get one.
const NOT_AN_ERROR: Judged = { isError: false, message: "", assertion: null };
const CHECK_PASSED: Judged = { isError: false, message: "OK", assertion: "pass" };

const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

/** Runs one load test to its end; the final snapshot is also the last one passed to `onUpdate`. */
export async function runLoadTest(options: LoadTestRunOptions): Promise<LoadTestRunSnapshot> {
  const { config, signal, onUpdate, variables } = options;
  const cookies = options.cookies ?? [];
  const ignoreSsl = options.ignoreSsl ?? false;
  const startedAt = Date.now();
  const runLengthMs = Math.max(1, config.durationSec) * 1000;
  const plan = planLoadTestWorkers(config);
  const requestOptions = { ignoreSsl, timeoutMs: config.timeoutMs || DEFAULT_REQUEST_TIMEOUT_MS };
  const watchesBreakingPoint = config.testType === "stress" || config.stopOnBreakingPoint;
  const stopsAtBreakingPoint = config.testType === "stress" && config.stopOnBreakingPoint;

  let total = 0;
  let errorCount = 0;
  let latencySum = 0;
  let minLatency = Infinity;
  let maxLatency = 0;
  const statusCounts: Record<string, number> = {};
  const buckets = emptyLatencyBuckets();
  const sample = new LatencyReservoir();
  const errors: LoadTestErrorSample[] = [];
  let totalErrorSamples = 0;
  const timeline: LoadTestTimelinePoint[] = [];
  const recent = new ErrorRateWindow();
  let breakingPoint: BreakingPoint | null = null;
  let openSecond: number | null = null;
  let secondCount = 0;
  let secondErrors = 0;
  let secondSum = 0;
  let secondLatencies: number[] = [];
  let passed = 0;
  let failed = 0;
  let inFlight = 0;
  let activeLoops = 0;
  let endReason: EndReason = "completed";
  let failureMessage = "";
  // Set when the monitor itself fails: the loops stop too rather than send on after the run has ended.
  let halted = false;

  const elapsedMs = () => Date.now() - startedAt;
  const stopCondition = () => halted || signal.aborted || elapsedMs() >= runLengthMs || endReason === "breaking";
  const busy = () => activeLoops > 0 || inFlight > 0;

  const draft = loadTestDraft(config);
  if (draft.url === "") throw new Error(URL_IS_REQUIRED);

  const metrics = (elapsed: number): LoadTestMetrics => {
    const percentiles = sample.percentiles();
    return {
      totalRequests: total,
      errorCount,
      errorRatePct: total === 0 ? 0 : (errorCount / total) * 100,
      avgMs: total === 0 ? 0 : Math.round(latencySum / total),
      minMs: total === 0 ? 0 : Math.round(minLatency),
      maxMs: total === 0 ? 0 : Math.round(maxLatency),
      p50Ms: Math.round(percentiles.p50),
      p90Ms: Math.round(percentiles.p90),
      p95Ms: Math.round(percentiles.p95),
      p99Ms: Math.round(percentiles.p99),
      throughputRps: elapsed === 0 ? 0 : roundToTenth(total / (elapsed / 1000)),
      statusCounts: { ...statusCounts },
      buckets: { ...buckets },
      assertionPassCount: passed,
      assertionFailCount: failed,
      totalErrorSamples,
    };
  };

  const snapshot = (phase: LoadTestPhase): LoadTestRunSnapshot => {
    const elapsed = elapsedMs();
    const target = targetVusAt(config, elapsed / 1000);
    return {
      phase,
      startedAt,
      elapsedMs: elapsed,
      progressPct: loadTestProgressPct(elapsed, config.durationSec),
      currentVus: target.vus,
      metrics: metrics(elapsed),
      timeline: [...timeline],
      errors: [...errors],
      breakingPoint,
      spikePhase: target.phase,
    };
  };

  const closeSecond = (elapsedSec: number, vus: number, phase: SpikePhase | null) => {
    const second = Math.floor(elapsedSec);
    if (second === openSecond) return;
    if (openSecond !== null) {
      const sorted = secondLatencies.sort((a, b) => a - b);
      const n = sorted.length;
      const point: LoadTestTimelinePoint = {
        elapsedSec: openSecond,
        vus,
        rps: secondCount,
        avgMs: secondCount === 0 ? 0 : Math.round(secondSum / secondCount),
        p95Ms: n === 0 ? 0 : Math.round(sorted[Math.min(n - 1, Math.ceil(0.95 * n) - 1)]),
        errors: secondErrors,
        ...(phase ? { phase } : {}),
      };
      timeline.push(point);
      if (timeline.length > MAX_TIMELINE_POINTS) timeline.shift();
    }
    openSecond = second;
    secondCount = 0;
    secondErrors = 0;
    secondSum = 0;
    secondLatencies = [];
  };

  const record = (latency: number, status: number, judged: Judged, vuId: number) => {
    const at = elapsedMs();
    total += 1;
    secondCount += 1;
    latencySum += latency;
    secondSum += latency;
    secondLatencies.push(latency);
    minLatency = Math.min(minLatency, latency);
    maxLatency = Math.max(maxLatency, latency);
    sample.offer(latency);
    countLatencyBucket(buckets, latency);
    const code = String(status);
    statusCounts[code] = (statusCounts[code] ?? 0) + 1;
    recent.add(at, judged.isError);
    if (judged.assertion === "pass") passed += 1;
    else if (judged.assertion === "fail") failed += 1;
    if (judged.isError) {
      errorCount += 1;
      secondErrors += 1;
      totalErrorSamples += 1;
      if (errors.length < MAX_ERROR_SAMPLES) {
        errors.push({ atMs: at, status, message: judged.message.slice(0, ERROR_MESSAGE_LENGTH), latencyMs: Math.round(latency), vuId });
      }
    }
    if (!breakingPoint && watchesBreakingPoint) {
      const stats = recent.stats(at);
      const vus = targetVusAt(config, at / 1000).vus;
      const check = detectBreakingPoint(stats.errorRatePct, config.errorRateThresholdPct, stats.count, vus);
      if (check.detected) {
        breakingPoint = { atElapsedSec: Math.round(at / 1000), errorRatePct: stats.errorRatePct, vus, reason: check.reason };
        if (stopsAtBreakingPoint) endReason = "breaking";
      }
    }
  };

  const judge = (response: HttpResponsePayload, latency: number): Judged => {
    if (config.testType === "assertions") {
      if (response.status !== config.expectedStatus) {
        return { isError: true, message: `Expected status ${config.expectedStatus}, got ${response.status}`, assertion: "fail" };
      }
      if (latency > config.maxLatencyMs) {
        return { isError: true, message: `Latency ${Math.round(latency)}ms exceeded ${config.maxLatencyMs}ms`, assertion: "fail" };
      }
      return CHECK_PASSED;
    }
    if (!response.error && response.status < 400) return NOT_AN_ERROR;
    return { isError: true, message: response.error || response.status_text || `HTTP ${response.status}`, assertion: null };
  };

  // One abort listener for the run rather than one per request: each call in flight leaves its reject here.
  const stopWaiting = new Set<(error: Error) => void>();
  const onAbort = () => {
    for (const reject of stopWaiting) reject(abortError());
    stopWaiting.clear();
  };
  signal.addEventListener("abort", onAbort, { once: true });
  const untilStopped = (call: Promise<HttpResponsePayload>) =>
    new Promise<HttpResponsePayload>((resolve, reject) => {
      stopWaiting.add(reject);
      call.then(
        (value) => {
          stopWaiting.delete(reject);
          if (signal.aborted) reject(abortError());
          else resolve(value);
        },
        (error: unknown) => {
          stopWaiting.delete(reject);
          reject(signal.aborted ? abortError() : error);
        },
      );
    });
  const payloadOptions = { ...requestOptions, variables, cookies };

  const sendOne = async (vuId: number) => {
    if (signal.aborted) throw abortError();
    const started = performance.now();
    try {
      // Built for every request: dynamic variables ({{$guid}}, {{$timestamp}}) take a new value each time.
      const response = await untilStopped(trackedExecute(buildRequestPayload(draft, payloadOptions)));
      const latency = response.duration_ms ? response.duration_ms : performance.now() - started;
      record(latency, response.status, judge(response, latency), vuId);
    } catch (error) {
      if (isAbortError(error)) throw error;
      const assertion = config.testType === "assertions" ? "fail" : null;
      record(performance.now() - started, 0, { isError: true, message: errorText(error), assertion }, vuId);
    }
  };

  const virtualUserLoop = async (vuId: number) => {
    activeLoops += 1;
    let completed = 0;
    try {
      while (!stopCondition()) {
        while (outstandingLoadTestCalls() >= plan.maxInFlight && !stopCondition()) await abortableDelay(SLOT_WAIT_MS, signal);
        if (stopCondition() || (config.requestsPerVu > 0 && completed >= config.requestsPerVu)) break;
        if (vuId >= targetVusAt(config, elapsedMs() / 1000).vus) {
          await abortableDelay(PARKED_WAIT_MS, signal);
          continue;
        }
        inFlight += 1;
        try {
          await sendOne(vuId);
          completed += 1;
        } finally {
          inFlight -= 1;
        }
        if (config.thinkTimeMs > 0 && !stopCondition()) await abortableDelay(config.thinkTimeMs, signal);
        if (config.testType === "chain") await new Promise<void>((resolve) => setTimeout(resolve, 0));
      }
    } catch (error) {
      if (!isAbortError(error)) {
        endReason = "failed";
        failureMessage = errorText(error);
      }
    } finally {
      activeLoops -= 1;
    }
  };

  const currentPhase = (): LoadTestPhase => {
    if (signal.aborted || endReason === "cancelled") return busy() ? "stopping" : "cancelled";
    if (stopCondition() && !busy()) return endReason === "failed" ? "failed" : "completed";
    if (stopCondition()) return "stopping";
    return "running";
  };

  const monitor = async () => {
    let lastReport = -Infinity;
    while (!stopCondition() || busy()) {
      if (signal.aborted) endReason = "cancelled";
      const now = elapsedMs();
      const target = targetVusAt(config, now / 1000);
      closeSecond(now / 1000, target.vus, target.phase);
      if (now - lastReport >= SNAPSHOT_INTERVAL_MS) {
        lastReport = now;
        onUpdate(snapshot(currentPhase()));
      }
      if (stopCondition() && !busy()) break;
      try {
        await abortableDelay(MONITOR_TICK_MS, signal);
      } catch (error) {
        if (!isAbortError(error)) throw error;
        endReason = "cancelled";
        if (!busy()) break;
        await new Promise<void>((resolve) => setTimeout(resolve, MONITOR_TICK_MS));
      }
    }
  };

  const loops = Array.from({ length: plan.workerCount }, (_, index) => virtualUserLoop(index));
  onUpdate(snapshot("running"));
  try {
    await Promise.all([monitor(), ...loops]);
  } catch (error) {
    halted = true;
    endReason = signal.aborted ? "cancelled" : "failed";
    failureMessage ||= errorText(error);
  } finally {
    signal.removeEventListener("abort", onAbort);
  }

  const graceEnds = Date.now() + CLOSING_GRACE_MS;
  while (busy() && Date.now() < graceEnds) {
    onUpdate(snapshot("stopping"));
    await new Promise<void>((resolve) => setTimeout(resolve, CLOSING_POLL_MS));
  }
  const endSec = elapsedMs() / 1000;
  const endTarget = targetVusAt(config, endSec);
  closeSecond(endSec + 1, endTarget.vus, endTarget.phase);
  if (signal.aborted) endReason = "cancelled";

  const phase: LoadTestPhase = endReason === "cancelled" ? "cancelled" : endReason === "failed" ? "failed" : "completed";
  const final = snapshot(phase);
  if (phase === "failed" && failureMessage !== "") {
    final.errors.push({ atMs: final.elapsedMs, status: 0, message: failureMessage, latencyMs: 0, vuId: -1 });
    final.metrics.totalErrorSamples += 1;
  }
  onUpdate(final);
  return final;
}
