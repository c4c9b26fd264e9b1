import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../../foundation/host/testing";

// Before the modules load: the host transport is picked on first use.
const pending: Array<() => void> = [];
installFakeBridge({
  invoke: async (_cmd, args) => {
    const { url } = (args as { payload: { url: string } }).payload;
    // The first repository's answer waits; every other one is "not found".
    if (url.includes("/repos/o/first")) await new Promise<void>((resolve) => pending.push(resolve));
    return { status: 404, status_text: "Not Found", headers: {}, body: "{}", error: null };
  },
});
const { makeTestStore } = await import("../../foundation/appStore/testStore");
await import("../register");
const { runScan } = await import("./runScan");
const { cancelScan } = await import("./cancelScan");

const github = (githubUrl: string) => ({ source: "github" as const, projectPath: null, githubUrl, githubRef: "", githubToken: "", baseUrl: "" });

describe("the scan command", () => {
  it.each([
    [github("  "), "Enter a GitHub repository URL."],
    [{ ...github(""), source: "local" as const }, "Select a project folder to scan."],
    [github("https://gitlab.com/o/r"), "Only github.com repositories are supported for now."],
  ])("refuses %j with its message", async (args, message) => {
    const store = makeTestStore();
    await store.dispatch(runScan(args));
    expect(store.getState().scanner).toMatchObject({ step: "select", error: message });
  });

  it("lets a later scan replace an earlier one, whose end then changes nothing", async () => {
    const store = makeTestStore();
    const first = store.dispatch(runScan(github("o/first")));
    const second = store.dispatch(runScan(github("o/second")));
    expect((await first).payload).toEqual({ stale: true });
    await second;
    expect(store.getState().scanner).toMatchObject({ step: "select", error: "Repository not found. Check the URL or whether the repo is private." });
    pending.splice(0).forEach((resolve) => resolve());
  });

  it("ends a scan at once when cancelled, with its message", async () => {
    const store = makeTestStore();
    const scan = store.dispatch(runScan(github("o/first")));
    await store.dispatch(cancelScan());
    await scan;
    expect(store.getState().scanner).toMatchObject({ step: "select", error: "Scan cancelled." });
    pending.splice(0).forEach((resolve) => resolve());
  });
});
