import { configureStore } from "@reduxjs/toolkit";
import { act } from "react";
import { Provider } from "react-redux";
import { describe, expect, it } from "vitest";
import { render } from "../../foundation/kit/testing";
import {
  NETWORK_LOG_LIMIT,
  appendNetworkLog,
  appendNetworkLogEntries,
  clearNetworkLog,
  createNetworkLogEntry,
  formatLogDuration,
  formatLogSize,
  formatLogTime,
  networkLogReducer,
  selectNetworkLogEntry,
  splitDomainPath,
} from ".";
import { NetworkLogPanel } from "./views";

const makeStore = () => configureStore({ reducer: { networkLog: networkLogReducer } });

describe("the network log slice", () => {
  it("keeps the newest 500 entries, newest first, when the 501st arrives", () => {
    const store = makeStore();
    for (let i = 1; i <= NETWORK_LOG_LIMIT + 1; i += 1) store.dispatch(appendNetworkLog(createNetworkLogEntry({ url: `https://h.test/${i}` })));
    const { entries } = store.getState().networkLog;
    expect(entries).toHaveLength(500);
    expect(entries[0].path).toBe("/501");
    expect(entries[499].path).toBe("/2");
    expect(Object.isFrozen(entries) && Object.isFrozen(entries[0]) && Object.isFrozen(entries[499])).toBe(true);
  });

  it.each([
    { name: "one batch over the limit", batches: [[...Array(NETWORK_LOG_LIMIT + 1).keys()]] },
    { name: "batches that push older entries out", batches: [[0, 1, 2], [...Array(NETWORK_LOG_LIMIT - 2).keys()].map((i) => i + 3), [NETWORK_LOG_LIMIT]] },
  ])("keeps the same log for $name as for the entries one by one", ({ batches }) => {
    const entries = batches.map((batch) => batch.map((i) => createNetworkLogEntry({ url: `https://h.test/${i}` })));
    const batched = makeStore();
    const single = makeStore();
    for (const batch of entries) {
      batched.dispatch(appendNetworkLogEntries(batch));
      for (const entry of batch) single.dispatch(appendNetworkLog(entry));
    }
    expect(batched.getState().networkLog.entries).toEqual(single.getState().networkLog.entries);
    expect(batched.getState().networkLog.entries[0].path).toBe(`/${NETWORK_LOG_LIMIT}`);
    expect(Object.isFrozen(batched.getState().networkLog.entries[0])).toBe(true);
  });

  it("clears the entries and the selection", () => {
    const store = makeStore();
    const entry = createNetworkLogEntry({ url: "https://h.test/" });
    store.dispatch(appendNetworkLog(entry));
    store.dispatch(selectNetworkLogEntry(entry.id));
    expect(store.getState().networkLog.selectedId).toBe(entry.id);
    store.dispatch(clearNetworkLog());
    expect(store.getState().networkLog).toEqual({ entries: [], selectedId: null });
  });
});

describe("making an entry", () => {
  it.each([
    ["api.example.test/users?id=1", "api.example.test", "/users?id=1"],
    ["localhost:8080/x", "localhost:8080", "/x"],
    ["https://Example.TEST:443/a b#top", "example.test", "/a%20b#top"],
    ["http://h.test", "h.test", "/"],
    ["   ", "", "/"],
    ["https://[bad/p", "[bad", "/p"],
  ])("splits %j into domain %j and path %j", (url, domain, path) => {
    expect(splitDomainPath(url)).toEqual({ domain, path });
  });

  it("dates a runner entry without start time a duration before it was made", () => {
    const entry = createNetworkLogEntry({ url: "https://h.test/", durationMs: 250, statusCode: 200, sizeBytes: 10 }, 10_000);
    expect(entry).toMatchObject({ method: "GET", startedAt: 9_750, durationMs: 250, statusCode: 200, sizeBytes: 10 });
    expect(entry).not.toHaveProperty("tabId");
    expect(createNetworkLogEntry({ url: "u", method: "POST", startedAt: 5, tabId: "t" }, 10_000)).toMatchObject({
      method: "POST",
      startedAt: 5,
      durationMs: null,
      statusCode: null,
      sizeBytes: null,
      tabId: "t",
    });
    expect(createNetworkLogEntry({ url: "u" }, 10_000).startedAt).toBe(10_000);
  });
});

describe("formatting", () => {
  it.each([
    [null, "—"],
    [0, "0 ms"],
    [999, "999 ms"],
    [999.6, "1000 ms"],
    [1000, "1.00 s"],
    [61_234, "61.23 s"],
  ])("shows a duration of %j as %j", (duration, text) => {
    expect(formatLogDuration(duration)).toBe(text);
  });

  it.each([
    [null, "—"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1_048_576, "1.00 MB"],
  ])("shows a size of %j as %j", (size, text) => {
    expect(formatLogSize(size)).toBe(text);
  });

  it("shows the start as a 24-hour time of day and a dash for a time that cannot be shown", () => {
    expect(formatLogTime(new Date(2026, 0, 1, 23, 5, 9).getTime())).toMatch(/23.05.09/);
    expect(formatLogTime(Number.NaN)).toBe("—");
  });
});

describe("NetworkLogPanel", () => {
  const cells = (container: HTMLElement) => [...container.querySelectorAll("tbody tr")].map((row) => [...row.querySelectorAll("td")]);

  it("shows ERR for a failure and status 0 in the destructive colour", () => {
    const store = makeStore();
    store.dispatch(appendNetworkLog(createNetworkLogEntry({ url: "https://h.test/a", statusCode: 0 })));
    store.dispatch(appendNetworkLog(createNetworkLogEntry({ url: "https://h.test/b", statusCode: 200, error: "refused" })));
    const { container } = render(
      <Provider store={store}>
        <NetworkLogPanel />
      </Provider>,
    );
    expect(container.textContent).toContain("2 requests");
    const [failed, zero] = cells(container);
    expect(failed[1].textContent).toBe("ERR");
    expect(failed[1].className).toContain("text-destructive");
    expect(failed[0].parentElement!.title).toBe("refused");
    expect(zero[1].textContent).toBe("0");
    expect(zero[1].className).toContain("text-destructive");
    expect(zero[0].parentElement!.title).toBe("https://h.test/a");
  });

  it("disables Clear on an empty log and reads the empty header after clearing", () => {
    const store = makeStore();
    store.dispatch(appendNetworkLog(createNetworkLogEntry({ url: "" })));
    const { container } = render(
      <Provider store={store}>
        <NetworkLogPanel />
      </Provider>,
    );
    expect(container.textContent).toContain("1 request");
    expect(cells(container)[0][2].textContent).toBe("—");
    const clear = container.querySelector<HTMLButtonElement>('button[title="Clear network log"]')!;
    act(() => clear.click());
    expect(container.textContent).toContain("No requests this session");
    expect(container.textContent).toContain("Send a request to see network activity.");
    expect(clear.disabled).toBe(true);
  });

  it("selects a row when it is clicked", () => {
    const store = makeStore();
    store.dispatch(appendNetworkLog(createNetworkLogEntry({ url: "https://h.test/" })));
    const { container } = render(
      <Provider store={store}>
        <NetworkLogPanel />
      </Provider>,
    );
    const row = container.querySelector("tbody tr")!;
    act(() => (row as HTMLElement).click());
    expect(store.getState().networkLog.selectedId).toBe(store.getState().networkLog.entries[0].id);
    expect(row.getAttribute("aria-selected")).toBe("true");
  });
});
