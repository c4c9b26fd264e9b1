// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { HttpRequestPayload, HttpResponsePayload } from "../foundation/host";
import { createRequestDraft, type RequestDraft } from "../foundation/model";
import * as payload from "../requests/payload";
import { createScriptRunner, scriptRunner, type ScriptExecutionResult } from "../requests/scriptRunner";
import {
  JUMPS_PER_QUEUED_REQUEST,
  TRUNCATED_SUFFIX,
  findNextRequestIndex,
  runCollection,
  runWithConcurrency,
  runnerItemStatus,
  truncateForRunner,
} from "./engine";
import { RUNNER_BODY_LIMIT, defaultRunnerConfig, type RunnerCallbacks, type RunnerConfig, type RunnerQueueItem, type RunnerResultItem, type RunnerRunInput } from "./runnerTypes";

vi.mock("../requests/payload", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../requests/payload")>();
  return { ...actual, executeRequest: vi.fn() };
});

const answer = (changes: Partial<HttpResponsePayload> = {}): HttpResponsePayload => ({
  status: 200,
  status_text: "OK",
  headers: {},
  set_cookies: [],
  final_url: "http://127.0.0.1/",
  body: "{}",
  size_bytes: 2,
  duration_ms: 1,
  timing: { total_ms: 1, dns_ms: null, connect_ms: null, ttfb_ms: null },
  error: null,
  request_method: "GET",
  ...changes,
});

/*
 * Scripts need a worker, which a test has not. Here a script is a JSON record
 * of what it does: {"next": name} calls setNextRequest, {"fail": message}
 * fails a test, {"set": {name: value}} writes local variables, {"skip": true}
 * skips the request, {"wait": ms} takes that long.
 */
type FakeScript = { next?: string; fail?: string; set?: Record<string, string>; skip?: boolean; wait?: number; cookie?: string };
const fakeRunner = createScriptRunner(async (script, context, options): Promise<ScriptExecutionResult> => {
  const plan = JSON.parse(script) as FakeScript;
  if (plan.wait) {
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(resolve, plan.wait);
      options.signal?.addEventListener("abort", () => {
        clearTimeout(timer);
        reject(new Error("Script execution cancelled"));
      });
    });
  }
  return {
    success: true,
    aborted: plan.skip === true,
    logs: [{ level: "log", message: `${context.scriptType}:${context.iteration}:${JSON.stringify(context.iterationData)}` }],
    tests: plan.fail ? [{ name: "check", status: "failed", durationMs: 0, error: { message: plan.fail } }] : [],
    variableChanges: Object.entries(plan.set ?? {}).map(([key, value]) => ({ key, value, scope: "local" as const })),
    cookieChanges: plan.cookie ? [{ name: plan.cookie, value: "1" }] : [],
    nextRequestName: plan.next ?? null,
  };
});

const sent: HttpRequestPayload[] = [];
const responses = new Map<string, Partial<HttpResponsePayload>>();
beforeEach(() => {
  vi.spyOn(scriptRunner, "runPipeline").mockImplementation(fakeRunner.runPipeline);
  sent.length = 0;
  responses.clear();
  vi.mocked(payload.executeRequest).mockReset();
  vi.mocked(payload.executeRequest).mockImplementation(async (request) => {
    sent.push(request);
    return answer(responses.get(new URL(request.url).pathname) ?? {});
  });
});

function draft(name: string, scripts: { preRequest?: FakeScript; tests?: FakeScript } = {}): RequestDraft {
  return {
    ...createRequestDraft(name),
    id: name,
    url: `http://127.0.0.1/${name}?v={{v}}`,
    scripts: {
      preRequest: scripts.preRequest ? JSON.stringify(scripts.preRequest) : "",
      postResponse: "",
      tests: scripts.tests ? JSON.stringify(scripts.tests) : "",
    },
  };
}

interface Fixture {
  input: RunnerRunInput;
  events: string[];
  completed: RunnerResultItem[];
  controller: AbortController;
}

function fixture(drafts: RequestDraft[], config: Partial<RunnerConfig> = {}, rows: Array<Record<string, unknown>> = [{}]): Fixture {
  const events: string[] = [];
  const completed: RunnerResultItem[] = [];
  const controller = new AbortController();
  const byId = new Map(drafts.map((request) => [request.id, request]));
  const callbacks: RunnerCallbacks = {
    onItemStart: (item) => events.push(`start ${item.name}`),
    onItemComplete: (item) => {
      events.push(`done ${item.name} ${item.status}`);
      completed.push(item);
    },
    onCookieIngest: async () => {},
    onScriptCookies: async () => {},
    getCookies: () => [],
    loadRequest: (id) => byId.get(id) ?? null,
  };
  const queue: RunnerQueueItem[] = drafts.map((request) => ({ requestId: request.id, name: request.name, method: "GET", folderPath: "", tags: [] }));
  return {
    input: {
      config: { ...defaultRunnerConfig, collectionId: "c", ...config },
      queue,
      iterationRows: rows,
      variables: { v: "start" },
      folders: [],
      settings: { ignoreSsl: false, timeoutMs: 1000 },
      signal: controller.signal,
      callbacks,
    },
    events,
    completed,
    controller,
  };
}

const paths = () => sent.map((request) => new URL(request.url).pathname.slice(1));
const summary = (results: RunnerResultItem[]) => results.map((result) => `${result.iteration}:${result.name}:${result.status}`);

describe("sequential runs", () => {
  it("runs every item of every iteration in order, carrying script variables and row values from one item to the next", async () => {
    const { input, events } = fixture([draft("a", { tests: { set: { v: "from-a" } } }), draft("b")], {}, [{ row: 1 }, { row: 2, v: "row" }]);
    const outcome = await runCollection(input);
    expect(summary(outcome.results)).toEqual(["1:a:passed", "1:b:passed", "2:a:passed", "2:b:passed"]);
    expect(sent.map((request) => request.url)).toEqual([
      "http://127.0.0.1/a?v=start",
      "http://127.0.0.1/b?v=from-a",
      // The row's own value is laid over what the run carried, for every item of its iteration.
      "http://127.0.0.1/a?v=row",
      "http://127.0.0.1/b?v=row",
    ]);
    expect(events.slice(0, 2)).toEqual(["start a", "done a passed"]);
    expect(outcome.results[2].logs[0].message).toBe('test:2:{"row":2,"v":"row"}');
    expect(outcome.variables).toMatchObject({ v: "row", row: "2" });
    // Whole milliseconds, whatever fractions the clock gave.
    expect(outcome.results.every((result) => Number.isInteger(result.durationMs))).toBe(true);
  });

  it("loops back on setNextRequest by name in any letter case, and reports a name nothing answers to", async () => {
    let loops = 0;
    const { input } = fixture([draft("first"), draft("second", { tests: { next: "FIRST" } }), draft("third", { tests: { next: "nowhere" } }), draft("fourth")]);
    // Loop twice, then let the run go on: the script's plan changes once it has looped.
    input.callbacks.loadRequest = (id) => {
      if (id === "second") return draft("second", loops++ < 2 ? { tests: { next: "FIRST" } } : {});
      return draft(id, id === "third" ? { tests: { next: "nowhere" } } : {});
    };
    const outcome = await runCollection(input);
    expect(paths()).toEqual(["first", "second", "first", "second", "first", "second", "third", "fourth"]);
    const missing = outcome.results.find((result) => result.name === "setNextRequest(nowhere)")!;
    expect(missing).toMatchObject({ method: "—", status: "failed", errorMessage: "Next request not found: nowhere", requestId: "third", durationMs: 0 });
  });

  it("ends an iteration that jumps without end, with a failed result that says so, and runs the next iteration", async () => {
    const { input } = fixture([draft("again", { tests: { next: "again" } })], {}, [{}, {}]);
    const outcome = await runCollection(input);
    const limit = JUMPS_PER_QUEUED_REQUEST * 1;
    expect(sent).toHaveLength(2 * (limit + 1));
    const ends = outcome.results.filter((result) => result.method === "—");
    expect(ends.map((result) => result.iteration)).toEqual([1, 2]);
    expect(ends[0].errorMessage).toContain(`more than ${limit} times`);
  });

  it.each([
    { parallel: false, expected: ["1:one:passed", "1:two:failed"] },
    { parallel: true, expected: ["1:one:passed", "1:two:failed", "1:three:passed", "1:four:passed", "1:five:passed"] },
  ])("stops on the first failure (parallel $parallel)", async ({ parallel, expected }) => {
    const names = ["one", "two", "three", "four", "five"];
    const { input } = fixture(names.map((name) => draft(name, name === "two" ? { tests: { fail: "bad" } } : {})), { stopOnFailure: true, parallel }, [{}, {}]);
    const outcome = await runCollection(input);
    expect(summary(outcome.results)).toEqual(expected);
    expect(outcome.cancelled).toBe(false);
  });

  it("ends as cancelled when cancelled during the delay, with no further result", async () => {
    const { input, controller, events } = fixture([draft("a"), draft("b")], { delayMs: 60_000 });
    const running = runCollection(input);
    await vi.waitFor(() => expect(events).toContain("done a passed"));
    controller.abort();
    const outcome = await running;
    expect(outcome.cancelled).toBe(true);
    expect(summary(outcome.results)).toEqual(["1:a:passed"]);
    expect(events).toEqual(["start a", "done a passed"]);
  });

  it("fails the item whose pre-request script is running when the run is cancelled", async () => {
    const { input, controller, events } = fixture([draft("slow", { preRequest: { wait: 60_000 } }), draft("never")]);
    const running = runCollection(input);
    await vi.waitFor(() => expect(events).toContain("start slow"));
    controller.abort();
    const outcome = await running;
    expect(outcome.results[0]).toMatchObject({ status: "failed", errorMessage: "Script execution cancelled" });
    expect(outcome.cancelled).toBe(true);
    expect(paths()).toEqual([]);
  });

  it("fails a request that no longer exists and goes on", async () => {
    const { input } = fixture([draft("gone"), draft("here")]);
    input.callbacks.loadRequest = (id) => (id === "here" ? draft("here") : null);
    const outcome = await runCollection(input);
    expect(outcome.results[0]).toMatchObject({ status: "failed", errorMessage: "Request not found", durationMs: 0 });
    expect(outcome.results[0].requestUrl).toBeUndefined();
    expect(outcome.results[1].status).toBe("passed");
  });

  it("fails the item, keeping no response, when the jar refuses its cookies", async () => {
    responses.set("/a", { set_cookies: [{ url: "http://127.0.0.1/a", value: "s=1" }] });
    const { input } = fixture([draft("a"), draft("b")]);
    input.callbacks.onCookieIngest = async () => {
      throw new Error("database is locked");
    };
    const outcome = await runCollection(input);
    expect(outcome.results[0]).toMatchObject({ status: "failed", errorMessage: "database is locked", tests: [], logs: [] });
    expect(outcome.results[0].responsePreview).toBeUndefined();
    expect(outcome.results[1].status).toBe("passed");
  });

  it("completes an empty queue at once", async () => {
    const { input } = fixture([]);
    expect(await runCollection(input)).toEqual({ cancelled: false, results: [], variables: { v: "start" } });
  });
});

describe("parallel runs", () => {
  it("notes a setNextRequest in the item's logs and changes nothing else; every item starts from the run's variables", async () => {
    const { input } = fixture([draft("a", { tests: { next: "a", set: { v: "changed" } } }), draft("b")], { parallel: true, delayMs: 60_000 });
    const outcome = await runCollection(input);
    expect(summary(outcome.results)).toEqual(["1:a:passed", "1:b:passed"]);
    expect(outcome.results[0].logs.at(-1)).toMatchObject({ level: "warn", message: 'setNextRequest("a") ignored in parallel mode', scriptType: "pre-request" });
    expect(sent.map((request) => request.url).sort()).toEqual(["http://127.0.0.1/a?v=start", "http://127.0.0.1/b?v=start"]);
    expect(outcome.variables).toEqual({ v: "start" });
  });

  it("keeps at most the limit in flight and gives results in item order", async () => {
    let inFlight = 0;
    let most = 0;
    const signal = new AbortController().signal;
    const results = await runWithConcurrency(
      [30, 5, 20, 1, 10, 2],
      2,
      async (ms) => {
        inFlight += 1;
        most = Math.max(most, inFlight);
        await new Promise((resolve) => setTimeout(resolve, ms));
        inFlight -= 1;
        return ms * 10;
      },
      signal,
    );
    expect(results).toEqual([300, 50, 200, 10, 100, 20]);
    expect(most).toBe(2);
  });
});

describe("item status and previews", () => {
  it.each([
    { name: "a 500 with passing tests, assertions only", status: 500, failOnHttpError: false, expected: "passed" },
    { name: "a 500 with HTTP errors failing", status: 500, failOnHttpError: true, expected: "failed" },
    { name: "a 399", status: 399, failOnHttpError: true, expected: "passed" },
    { name: "a transport failure", status: 0, error: "Connection refused", failOnHttpError: false, expected: "failed" },
  ])("counts $name as $expected", async ({ status, error, failOnHttpError, expected }) => {
    responses.set("/r", { status, error: error ?? null });
    const { input } = fixture([draft("r")], { failOnHttpError });
    const outcome = await runCollection(input);
    expect(outcome.results[0]).toMatchObject({ status: expected, httpStatus: status });
  });

  it("skips a request whose script asks to, and a skip wins over a failing test", async () => {
    const { input } = fixture([draft("s", { preRequest: { skip: true } })]);
    expect((await runCollection(input)).results[0]).toMatchObject({ status: "skipped", skipReason: "skipRequest" });
    expect(runnerItemStatus(true, "x", 500, true, [{ name: "t", status: "failed", durationMs: 0 }])).toBe("skipped");
  });

  it("cuts a body past the limit and keeps one at the limit whole", () => {
    const atLimit = answer({ body: "x".repeat(RUNNER_BODY_LIMIT), size_bytes: RUNNER_BODY_LIMIT });
    expect(truncateForRunner(atLimit, true)).toBe(atLimit);
    const over = truncateForRunner(answer({ body: "y".repeat(RUNNER_BODY_LIMIT + 1), size_bytes: 7 }), true)!;
    expect(over.body).toBe("y".repeat(RUNNER_BODY_LIMIT) + TRUNCATED_SUFFIX);
    expect(over.size_bytes).toBe(7);
    expect(truncateForRunner(atLimit, false)).toBeNull();
  });

  it("lets the oldest previews go once a run's previews pass the budget", async () => {
    responses.set("/big", { body: "z".repeat(1000) });
    const { input } = fixture([draft("big")], { iterations: 5 }, [{}, {}, {}, {}, {}]);
    const dropped: string[] = [];
    input.callbacks.onPreviewsDropped = (ids) => dropped.push(...ids);
    // Room for two bodies of 1000 UTF-16 units.
    const outcome = await runCollection(input, { previewBudgetBytes: 4000 });
    expect(outcome.results.map((result) => (result.responsePreview ? "kept" : "dropped"))).toEqual(["dropped", "dropped", "dropped", "kept", "kept"]);
    expect(dropped).toEqual(outcome.results.slice(0, 3).map((result) => result.id));
  });
});

describe("finding the next request", () => {
  const queue = ["Login", "List", "login", "Detail"].map((name, index) => ({ requestId: `id-${index}`, name, method: "GET", folderPath: "", tags: [] }));
  it.each([
    { name: "login", from: 0, expected: 2, why: "the next of that name after the asking one" },
    { name: " LOGIN ", from: 2, expected: 0, why: "the search wraps round to the start" },
    { name: "detail", from: 3, expected: 3, why: "an item may name itself" },
    { name: "ID-1", from: 3, expected: 1, why: "a request id answers too" },
    { name: "", from: 0, expected: -1, why: "an empty name is never found" },
    { name: "nope", from: 0, expected: -1, why: "nothing answers" },
  ])("finds $expected for '$name' from $from: $why", ({ name, from, expected }) => {
    expect(findNextRequestIndex(queue, name, from)).toBe(expected);
  });
});
