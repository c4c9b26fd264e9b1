// @vitest-environment node
import { describe, expect, it } from "vitest";
import { readWorkerMessage, timeoutResult } from ".";

const ID = "run-1";
const result = { ...timeoutResult(10), success: true, aborted: false, logs: [], tests: [{ name: "t", status: "passed", durationMs: 1 }] };

describe("messages the page takes from a worker", () => {
  it.each([
    { name: "a log line", data: { type: "log", executionId: ID, entry: { level: "info", message: "m", scriptType: "test", requestId: "r" } }, kept: true },
    { name: "a script request", data: { type: "sendRequest", executionId: ID, requestId: "q", spec: { url: "http://x/" } }, kept: true },
    { name: "a completion", data: { type: "complete", executionId: ID, result }, kept: true },
    { name: "a worker failure", data: { type: "error", executionId: ID, error: { message: "m" } }, kept: true },
    { name: "another execution's completion", data: { type: "complete", executionId: "run-2", result }, kept: false },
    { name: "a completion without an id", data: { type: "complete", result }, kept: false },
    { name: "a completion with a wrong result", data: { type: "complete", executionId: ID, result: { success: "yes" } }, kept: false },
    {
      name: "a completion whose test has an unknown status",
      data: { type: "complete", executionId: ID, result: { ...result, tests: [{ name: "t", status: "skipped", durationMs: 1 }] } },
      kept: false,
    },
    { name: "a log of an unknown level", data: { type: "log", executionId: ID, entry: { level: "trace", message: "m" } }, kept: false },
    { name: "a script request without its id", data: { type: "sendRequest", executionId: ID, spec: {} }, kept: false },
    { name: "an unknown type", data: { type: "execute", executionId: ID }, kept: false },
    { name: "a text", data: "complete", kept: false },
    { name: "null", data: null, kept: false },
  ])("$name", ({ data, kept }) => {
    expect(readWorkerMessage(data, ID) !== null).toBe(kept);
  });
});
