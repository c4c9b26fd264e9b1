import type { LoadTestRequestPart } from "../scriptRunner";

export type LoadTestType = "load" | "stress" | "spike" | "soak" | "assertions" | "chain";
export type RampCurve = "linear" | "stepped" | "exponential";

/** The request part (method, URL, headers, params, body type, body, auth type and auth) and the test settings. */
export interface LoadTestConfig extends Required<LoadTestRequestPart> {
  testType: LoadTestType;
  virtualUsers: number;
  durationSec: number;
  /** 0: no limit. */
  requestsPerVu: number;
  rampCurve: RampCurve;
  rampStartVus: number;
  rampEndVus: number;
  spikeBaseVus: number;
  spikePeakVus: number;
  spikeDurationSec: number;
  recoveryDurationSec: number;
  expectedStatus: number;
  maxLatencyMs: number;
  thinkTimeMs: number;
  timeoutMs: number;
  maxConcurrency: number;
  errorRateThresholdPct: number;
  /** For stress tests, stop at the breaking point; for the others, whether one is watched for at all. */
  stopOnBreakingPoint: boolean;
}

export function defaultLoadTestConfig(): LoadTestConfig {
  return {
    testType: "load",
    method: "GET",
    url: "",
    headers: [],
    params: [],
    bodyType: "none",
    body: "",
    authType: "none",
    auth: { type: "none" },
    virtualUsers: 10,
    durationSec: 30,
    requestsPerVu: 0,
    rampCurve: "linear",
    rampStartVus: 1,
    rampEndVus: 100,
    spikeBaseVus: 5,
    spikePeakVus: 50,
    spikeDurationSec: 10,
    recoveryDurationSec: 15,
    expectedStatus: 200,
    maxLatencyMs: 500,
    thinkTimeMs: 0,
    timeoutMs: 30000,
    maxConcurrency: 50,
    errorRateThresholdPct: 5,
    stopOnBreakingPoint: true,
  };
}

export type PresetAccent = "amber" | "rose" | "violet" | "sky" | "emerald" | "cyan";
export type PresetIcon = "zap" | "trending" | "activity" | "clock" | "check" | "link";

export interface LoadTestPreset {
  id: LoadTestType;
  title: string;
  summary: string;
  icon: PresetIcon;
  accent: PresetAccent;
  info: string;
}

export const LOAD_TEST_PRESETS: readonly LoadTestPreset[] = [
  {
    id: "load",
    title: "Quick Load Test",
    summary: "10 VUs for 30 seconds",
    icon: "zap",
    accent: "amber",
    info: "Holds a steady number of virtual users for a fixed duration. Best for measuring baseline latency, throughput, and error rate under expected traffic.",
  },
  {
    id: "stress",
    title: "Stress Test",
    summary: "Ramp 1 → 100 VUs over 60s",
    icon: "trending",
    accent: "rose",
    info: "Gradually increases virtual users to find where your API starts to degrade. Watch error rate and p95 — Korvane can stop automatically when the error threshold is crossed (breaking point).",
  },
  {
    id: "spike",
    title: "Spike Test",
    summary: "5 base → 50 burst → recovery",
    icon: "activity",
    accent: "violet",
    info: "Runs three phases: baseline load, a sudden burst of traffic, then recovery. Use this to see how quickly the service stabilizes after a traffic spike.",
  },
  {
    id: "soak",
    title: "Soak Test",
    summary: "5 VUs for 5 minutes",
    icon: "clock",
    accent: "sky",
    info: "Sustains a modest load for a long time (up to 1 hour). Helps catch memory leaks, connection pool exhaustion, and slow degradation that short tests miss.",
  },
  {
    id: "assertions",
    title: "Response Check",
    summary: "Status 200 + timing < 500ms",
    icon: "check",
    accent: "emerald",
    info: "Treats wrong status codes or slow responses as errors. Ideal for a quick health check that your endpoint meets status and latency SLOs.",
  },
  {
    id: "chain",
    title: "Chain Test",
    summary: "Sequential repeats of active request",
    icon: "link",
    accent: "cyan",
    info: "Repeats the configured request one-after-another (single VU). Useful for smoke runs and ordered steps without concurrent load.",
  },
];

const PRESET_VALUES: Record<LoadTestType, Partial<LoadTestConfig>> = {
  load: { virtualUsers: 10, durationSec: 30, requestsPerVu: 0 },
  stress: { virtualUsers: 1, durationSec: 60, rampStartVus: 1, rampEndVus: 100, rampCurve: "linear", requestsPerVu: 0 },
  spike: { durationSec: 45, spikeBaseVus: 5, spikePeakVus: 50, spikeDurationSec: 10, recoveryDurationSec: 15, virtualUsers: 5, requestsPerVu: 0 },
  soak: { virtualUsers: 5, durationSec: 300, requestsPerVu: 0 },
  assertions: { virtualUsers: 5, durationSec: 20, expectedStatus: 200, maxLatencyMs: 500, requestsPerVu: 0 },
  chain: { virtualUsers: 1, durationSec: 30, requestsPerVu: 10 },
};

/** The type with its fixed values; the request part and the advanced settings stay. */
export function applyLoadTestPreset(config: LoadTestConfig, type: LoadTestType): LoadTestConfig {
  const values = Object.hasOwn(PRESET_VALUES, type) ? PRESET_VALUES[type] : {};
  return { ...config, testType: type, ...values };
}

export const LOAD_TEST_TYPE_LABELS: readonly { value: LoadTestType; label: string }[] = [
  { value: "load", label: "Load Test — Constant virtual users for a set duration" },
  { value: "stress", label: "Stress Test — Ramp VUs to find the breaking point" },
  { value: "spike", label: "Spike Test — Sudden burst then recovery" },
  { value: "soak", label: "Soak Test — Sustained low load over time" },
  { value: "assertions", label: "Response Check — Status and latency assertions" },
  { value: "chain", label: "Chain Test — Sequential repeats of one request" },
];

/** The short name of a type: its label before the dash ("Load Test"). */
export function loadTestTypeName(type: LoadTestType): string {
  const label = LOAD_TEST_TYPE_LABELS.find((entry) => entry.value === type)?.label ?? String(type);
  return label.split("—")[0].trim();
}

export const LOAD_TEST_FIELD_HELP = {
  virtualUsers: "How many simulated clients hit the API at once. Higher values increase load.",
  duration: "How long the test runs. Load stops when duration ends (unless Requests/VU finishes first).",
  requestsPerVu: "Max requests each virtual user sends. Use 0 to keep sending until the duration ends.",
  rampCurve: "How VUs increase over time: linear (steady), stepped (jumps), or exponential (slow then steep).",
  rampStart: "Virtual users at the start of the stress ramp.",
  rampEnd: "Virtual users at the end of the ramp (max 500). The breaking point usually appears before this.",
  errorThreshold: "If the recent error rate exceeds this %, Korvane records a breaking point (and can stop the test).",
  spikeBase: "Steady traffic before and after the burst.",
  spikePeak: "Virtual users during the spike burst.",
  spikeDuration: "How long the burst phase lasts.",
  recovery: "How long to watch the API after the spike ends.",
  expectedStatus: "HTTP status that counts as success (others count as errors).",
  maxLatency: "Responses slower than this are counted as errors in Response Check mode.",
  thinkTime: "Optional pause between requests from the same VU (simulates user think time).",
  timeout: "Abort a single request after this many milliseconds.",
  maxConcurrency: "Hard cap on in-flight HTTP calls. Protects your machine even if VUs are higher.",
  stopOnBreak: "When enabled on stress tests, automatically stop once the error-rate threshold is crossed.",
  useActive: "Copy method, URL, headers, body, and auth from the request tab you currently have open.",
} as const;

export const HTTP_URL_PATTERN = /^https?:\/\//i;

export type LoadTestValidation = { ok: true } | { ok: false; errors: string[] };

/** The longest run of a type, in seconds. */
export function maxDurationSec(type: LoadTestType): number {
  return type === "soak" ? 3600 : 600;
}

const below = (value: number, least: number) => !Number.isFinite(value) || value < least;

export function validateLoadTestConfig(config: LoadTestConfig): LoadTestValidation {
  const errors: string[] = [];
  const url = String(config.url ?? "").trim();
  if (url === "") errors.push("Enter a request URL before running.");
  else if (!HTTP_URL_PATTERN.test(url) && !url.includes("{{")) errors.push("URL must start with http:// or https:// (or use {{variables}}).");

  if (below(config.durationSec, 1)) errors.push("Duration must be at least 1 second.");
  const limit = maxDurationSec(config.testType);
  if (config.durationSec > limit) errors.push(`Duration cannot exceed ${limit} seconds for this test type.`);

  if (config.testType === "stress") {
    if (below(config.rampStartVus, 1) || below(config.rampEndVus, 1)) errors.push("Stress ramp VUs must be at least 1.");
    if (config.rampStartVus > config.rampEndVus) errors.push("Start VUs cannot be greater than End VUs.");
  } else if (config.testType === "spike") {
    if (below(config.spikeBaseVus, 1) || below(config.spikePeakVus, 1)) errors.push("Spike VUs must be at least 1.");
    if (config.spikePeakVus < config.spikeBaseVus) errors.push("Spike VUs cannot be less than Base VUs.");
    if (below(config.spikeDurationSec, 1) || below(config.recoveryDurationSec, 1)) errors.push("Spike and recovery durations must be at least 1 second.");
  } else if (config.testType !== "chain") {
    if (below(config.virtualUsers, 1)) errors.push("Virtual users must be at least 1.");
  }

  if (config.testType === "assertions") {
    if (below(config.expectedStatus, 100) || config.expectedStatus > 599) errors.push("Expected status must be between 100 and 599.");
    if (below(config.maxLatencyMs, 1)) errors.push("Max latency must be at least 1 ms.");
  }
  if (below(config.maxConcurrency, 1) || config.maxConcurrency > 100) errors.push("Max concurrency must be between 1 and 100.");
  if (below(config.timeoutMs, 1000) || config.timeoutMs > 120000) errors.push("Timeout must be between 1000 and 120000 ms.");
  if (below(config.thinkTimeMs, 0)) errors.push("Think time cannot be negative.");
  if (below(config.requestsPerVu, 0)) errors.push("Requests / VU cannot be negative.");
  return errors.length === 0 ? { ok: true } : { ok: false, errors };
}

export function firstLoadTestConfigError(config: LoadTestConfig): string | null {
  const validation = validateLoadTestConfig(config);
  return validation.ok ? null : (validation.errors[0] ?? null);
}
