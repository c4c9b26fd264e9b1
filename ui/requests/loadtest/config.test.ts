// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  LOAD_TEST_PRESETS,
  LOAD_TEST_TYPE_LABELS,
  applyLoadTestPreset,
  defaultLoadTestConfig,
  firstLoadTestConfigError,
  loadTestTypeName,
  validateLoadTestConfig,
  type LoadTestConfig,
} from "./config";

const base = (changes: Partial<LoadTestConfig>): LoadTestConfig => ({ ...defaultLoadTestConfig(), url: "https://api.test/items", ...changes });
const errorsOf = (changes: Partial<LoadTestConfig>) => {
  const result = validateLoadTestConfig(base(changes));
  return result.ok ? [] : result.errors;
};

describe("validating a load-test configuration", () => {
  it.each<[string, Partial<LoadTestConfig>, string[]]>([
    ["the defaults with a URL are valid", {}, []],
    ["a URL of only spaces gets one message", { url: "   " }, ["Enter a request URL before running."]],
    ["a scheme in capitals is accepted", { url: "HTTPS://API.TEST" }, []],
    ["a variable at the start stands for the scheme", { url: "{{base}}/items" }, []],
    ["a variable inside the path is enough too", { url: "api.test/{{id}}" }, []],
    ["another scheme is refused", { url: "ftp://files.test" }, ["URL must start with http:// or https:// (or use {{variables}})."]],
    ["no scheme and no variable is refused", { url: "api.test/items" }, ["URL must start with http:// or https:// (or use {{variables}})."]],
    ["a soak test may run an hour", { testType: "soak", durationSec: 3600 }, []],
    ["a soak test of an hour and a second is too long", { testType: "soak", durationSec: 3601 }, ["Duration cannot exceed 3600 seconds for this test type."]],
    ["other types stop at ten minutes", { durationSec: 601 }, ["Duration cannot exceed 600 seconds for this test type."]],
    ["a zero duration gets only the lower limit", { durationSec: 0 }, ["Duration must be at least 1 second."]],
    ["a duration that is no number", { durationSec: Number.NaN }, ["Duration must be at least 1 second."]],
    ["stress ramps start at one VU", { testType: "stress", rampStartVus: 0 }, ["Stress ramp VUs must be at least 1."]],
    ["a stress ramp may not fall", { testType: "stress", rampStartVus: 20, rampEndVus: 10 }, ["Start VUs cannot be greater than End VUs."]],
    ["a stress test ignores virtualUsers", { testType: "stress", virtualUsers: 0 }, []],
    ["spike VUs start at one", { testType: "spike", spikeBaseVus: 0, spikePeakVus: 0 }, ["Spike VUs must be at least 1."]],
    ["a spike may not be lower than its base", { testType: "spike", spikeBaseVus: 10, spikePeakVus: 5 }, ["Spike VUs cannot be less than Base VUs."]],
    ["spike phases last a second or more", { testType: "spike", recoveryDurationSec: 0 }, ["Spike and recovery durations must be at least 1 second."]],
    ["spike phases may outlast the run", { testType: "spike", durationSec: 5, spikeDurationSec: 10, recoveryDurationSec: 10 }, []],
    ["a chain needs no VU count", { testType: "chain", virtualUsers: 0 }, []],
    ["a load test needs a VU", { virtualUsers: 0 }, ["Virtual users must be at least 1."]],
    ["the Response Check needs a status code", { testType: "assertions", expectedStatus: 99 }, ["Expected status must be between 100 and 599."]],
    ["and a latency limit", { testType: "assertions", maxLatencyMs: 0 }, ["Max latency must be at least 1 ms."]],
    ["other types do not check the status", { expectedStatus: 0 }, []],
    ["at most 100 in flight", { maxConcurrency: 101 }, ["Max concurrency must be between 1 and 100."]],
    ["at least one in flight", { maxConcurrency: 0 }, ["Max concurrency must be between 1 and 100."]],
    ["a request limit of a second or more", { timeoutMs: 999 }, ["Timeout must be between 1000 and 120000 ms."]],
    ["and two minutes at most", { timeoutMs: 120001 }, ["Timeout must be between 1000 and 120000 ms."]],
    ["think time is not negative", { thinkTimeMs: -1 }, ["Think time cannot be negative."]],
    ["nor is requests per VU", { requestsPerVu: -1 }, ["Requests / VU cannot be negative."]],
  ])("%s", (_name, changes, expected) => {
    expect(errorsOf(changes)).toEqual(expected);
  });

  it("collects every fault in rule order and offers the first", () => {
    const config = base({ url: "", durationSec: 0, virtualUsers: 0, maxConcurrency: 0, timeoutMs: 0, thinkTimeMs: -5, requestsPerVu: -1 });
    expect(validateLoadTestConfig(config)).toEqual({
      ok: false,
      errors: [
        "Enter a request URL before running.",
        "Duration must be at least 1 second.",
        "Virtual users must be at least 1.",
        "Max concurrency must be between 1 and 100.",
        "Timeout must be between 1000 and 120000 ms.",
        "Think time cannot be negative.",
        "Requests / VU cannot be negative.",
      ],
    });
    expect(firstLoadTestConfigError(config)).toBe("Enter a request URL before running.");
    expect(firstLoadTestConfigError(base({}))).toBeNull();
  });
});

describe("presets", () => {
  it("switching a filled-in stress test to chain keeps the request and the advanced settings", () => {
    const stress: LoadTestConfig = {
      ...applyLoadTestPreset(base({ method: "POST", headers: [{ id: "h", key: "A", value: "1", enabled: true }], body: "{}" }), "stress"),
      auth: { type: "bearer", bearer: { token: "t" } },
      authType: "bearer",
      thinkTimeMs: 40,
      timeoutMs: 9000,
      maxConcurrency: 7,
      errorRateThresholdPct: 2.5,
      stopOnBreakingPoint: false,
    };
    const chain = applyLoadTestPreset(stress, "chain");
    expect(chain).toEqual({ ...stress, testType: "chain", virtualUsers: 1, durationSec: 30, requestsPerVu: 10 });
  });

  it.each(LOAD_TEST_PRESETS.map((preset) => [preset.id, preset.title] as const))("choosing %s again restores its values (%s)", (id) => {
    const chosen = applyLoadTestPreset(base({}), id);
    const edited = { ...chosen, durationSec: 7, virtualUsers: 3 };
    expect(applyLoadTestPreset(edited, id)).toEqual(chosen);
  });

  it("an unknown type only sets the type", () => {
    const config = base({ virtualUsers: 3 });
    expect(applyLoadTestPreset(config, "nonsense" as never)).toEqual({ ...config, testType: "nonsense" });
  });

  it("names each type by its label before the dash", () => {
    expect(LOAD_TEST_TYPE_LABELS.map((entry) => loadTestTypeName(entry.value))).toEqual([
      "Load Test", "Stress Test", "Spike Test", "Soak Test", "Response Check", "Chain Test",
    ]);
  });

  it("gives new lists with each default configuration", () => {
    const a = defaultLoadTestConfig();
    a.headers.push({ id: "x", key: "k", value: "v", enabled: true });
    expect(defaultLoadTestConfig().headers).toEqual([]);
  });
});
