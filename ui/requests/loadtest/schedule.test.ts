// @vitest-environment node
import { describe, expect, it } from "vitest";
import { applyLoadTestPreset, defaultLoadTestConfig, type LoadTestConfig } from "./config";
import { loadTestProgressPct, planLoadTestWorkers, rampVusAt, spikePhaseAt, targetVusAt } from "./schedule";

const config = (changes: Partial<LoadTestConfig>): LoadTestConfig => ({ ...defaultLoadTestConfig(), url: "http://x.test", ...changes });
const stressPreset = applyLoadTestPreset(config({}), "stress");
const spikePreset = applyLoadTestPreset(config({}), "spike");

describe("the VU schedule", () => {
  it.each<[string, number, number]>([
    ["linear", 30, 51],
    ["stepped", 30, 56],
    ["exponential", 30, 19],
    ["stepped", 53.9, 89],
    ["stepped", 54, 100],
    ["linear", 0, 1],
    ["linear", 60, 100],
    ["exponential", 90, 100],
  ])("a %s ramp of 1 to 100 over 60 s asks for the right VUs at %s s", (curve, seconds, vus) => {
    const stress = { ...stressPreset, rampCurve: curve as LoadTestConfig["rampCurve"] };
    expect(targetVusAt(stress, seconds)).toEqual({ vus, phase: null });
  });

  it("floors the ramp's ends and never falls below one VU", () => {
    expect(rampVusAt(0.5, 0.4, 10.9, "linear")).toBe(6);
    expect(rampVusAt(0.5, 20, 10, "linear")).toBe(20);
  });

  it.each<[number, string, number]>([
    [0, "pre", 5],
    [19.9, "pre", 5],
    [20, "spike", 50],
    [29.9, "spike", 50],
    [30, "recovery", 5],
    [44, "recovery", 5],
  ])("the spike preset at %s s is in %s with %s VUs", (seconds, phase, vus) => {
    expect(targetVusAt(spikePreset, seconds)).toEqual({ vus, phase });
  });

  it("gives a spike longer than its run a one-second pre phase", () => {
    expect([0.5, 1, 10.9, 11].map((t) => spikePhaseAt(t, 10, 10, 15))).toEqual(["pre", "spike", "spike", "recovery"]);
  });

  it("caps the VUs of steady types at 500 and runs chains with one", () => {
    expect(targetVusAt(config({ virtualUsers: 800 }), 1).vus).toBe(500);
    expect(targetVusAt(config({ virtualUsers: 2.5 }), 1).vus).toBe(2.5);
    expect(targetVusAt(config({ testType: "chain", virtualUsers: 9 }), 1).vus).toBe(1);
  });

  it.each<[string, Partial<LoadTestConfig>, { maxVus: number; workerCount: number; maxInFlight: number }]>([
    ["800 VUs run 500 loops", { virtualUsers: 800 }, { maxVus: 500, workerCount: 500, maxInFlight: 50 }],
    ["a stress ramp plans for its peak", { testType: "stress", rampStartVus: 1, rampEndVus: 100, maxConcurrency: 5 }, { maxVus: 100, workerCount: 100, maxInFlight: 5 }],
    ["a spike plans for its burst", { testType: "spike", spikeBaseVus: 5, spikePeakVus: 50 }, { maxVus: 50, workerCount: 50, maxInFlight: 50 }],
    ["a chain plans one loop", { testType: "chain", virtualUsers: 10 }, { maxVus: 1, workerCount: 1, maxInFlight: 50 }],
    ["no concurrency means 50", { maxConcurrency: 0 }, { maxVus: 10, workerCount: 10, maxInFlight: 50 }],
    ["the cap never passes 100", { maxConcurrency: 250 }, { maxVus: 10, workerCount: 10, maxInFlight: 100 }],
  ])("%s", (_name, changes, plan) => {
    expect(planLoadTestWorkers(config(changes))).toEqual(plan);
  });

  it("reports progress within 0 to 100 percent", () => {
    expect([loadTestProgressPct(15000, 30), loadTestProgressPct(45000, 30), loadTestProgressPct(-5, 30), loadTestProgressPct(100, 0)]).toEqual([50, 100, 0, 0]);
  });
});
