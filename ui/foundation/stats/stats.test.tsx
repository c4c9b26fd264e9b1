import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as host from "../host";
import type { SystemStats } from "../host";
import { render } from "../kit/testing";
import { SystemStatsPanel } from "./SystemStatsPanel";
import { formatCpuPercent, formatMemoryMb, formatPid, formatUptime, formatUptimeValue, statsErrorText } from "./statsFormat";
import { STATS_POLL_INTERVAL_MS, startStatsPolling, type StatsReading } from "./statsPolling";

vi.mock("../host", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../host")>()),
  getSystemStats: vi.fn(),
}));

const sample = (overrides: Partial<SystemStats> = {}): SystemStats => ({ cpuPercent: 12.34, memoryMb: 123.456, uptimeSecs: 3725, pid: 4242, ...overrides });

/** A read that stays out until the test settles it. */
function pendingRead() {
  const calls: Array<{ resolve: (stats: SystemStats) => void; reject: (reason: unknown) => void }> = [];
  const read = vi.fn(() => new Promise<SystemStats>((resolve, reject) => calls.push({ resolve, reject })));
  return { read, calls };
}

describe("stats texts", () => {
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m 0s"],
    [65, "1m 5s"],
    [3600, "1h 0m 0s"],
    [3725, "1h 2m 5s"],
    [90061, "25h 1m 1s"],
  ])("formatUptime(%i) is %s", (seconds, text) => {
    expect(formatUptime(seconds)).toBe(text);
  });

  it.each([
    ["cpu 0", formatCpuPercent(0), "0.0%"],
    ["cpu 12.34", formatCpuPercent(12.34), "12.3%"],
    ["cpu above one processor", formatCpuPercent(250), "250.0%"],
    ["cpu null", formatCpuPercent(null), "—"],
    ["memory 123.456", formatMemoryMb(123.456), "123.5 MB"],
    ["memory null", formatMemoryMb(null), "—"],
    ["memory missing", formatMemoryMb(undefined), "—"],
    ["uptime missing", formatUptimeValue(undefined), "—"],
    ["pid", formatPid(4242), "4242"],
    ["pid missing", formatPid(undefined), "—"],
  ])("shows %s as %j", (_case, shown, text) => {
    expect(shown).toBe(text);
  });

  it.each([
    [new Error("bridge closed"), "bridge closed"],
    ["Not running inside the Korvane desktop host", "Not running inside the Korvane desktop host"],
    [new Error(""), "Unable to read system stats"],
    [{ code: 1 }, "Unable to read system stats"],
    [undefined, "Unable to read system stats"],
  ])("turns the failure %o into %j", (reason, text) => {
    expect(statsErrorText(reason)).toBe(text);
  });
});

describe("startStatsPolling", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("reads at once, then every 5 s", async () => {
    const read = vi.fn(async () => sample());
    const readings: StatsReading[] = [];
    const stop = startStatsPolling(read, (reading) => readings.push(reading));
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(STATS_POLL_INTERVAL_MS - 1);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2 * STATS_POLL_INTERVAL_MS);
    expect(read).toHaveBeenCalledTimes(4);
    expect(readings).toHaveLength(4);
    stop();
    await vi.advanceTimersByTimeAsync(10 * STATS_POLL_INTERVAL_MS);
    expect(read).toHaveBeenCalledTimes(4);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("skips the ticks that fall while a read is still out", async () => {
    const { read, calls } = pendingRead();
    startStatsPolling(read, () => {});
    await vi.advanceTimersByTimeAsync(3 * STATS_POLL_INTERVAL_MS);
    expect(read).toHaveBeenCalledTimes(1);
    calls[0].resolve(sample());
    await vi.advanceTimersByTimeAsync(STATS_POLL_INTERVAL_MS);
    expect(read).toHaveBeenCalledTimes(2);
  });

  it("drops the answer of a read still out when stopped", async () => {
    const { read, calls } = pendingRead();
    const report = vi.fn();
    const stop = startStatsPolling(read, report);
    stop();
    calls[0].resolve(sample());
    await vi.advanceTimersByTimeAsync(0);
    expect(report).not.toHaveBeenCalled();
  });

  it("reports a failure and goes on polling", async () => {
    const read = vi.fn<() => Promise<SystemStats>>().mockRejectedValueOnce("host gone").mockResolvedValue(sample());
    const readings: StatsReading[] = [];
    startStatsPolling(read, (reading) => readings.push(reading));
    await vi.advanceTimersByTimeAsync(STATS_POLL_INTERVAL_MS);
    expect(readings).toEqual([{ error: "host gone" }, { stats: sample() }]);
  });
});

describe("SystemStatsPanel", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(host.getSystemStats).mockReset();
  });
  afterEach(() => vi.useRealTimers());

  const tiles = (container: HTMLElement) =>
    Array.from(container.querySelectorAll(".grid > div")).map((tile) => Array.from(tile.children).map((part) => part.textContent));
  const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

  it("shows dashes until the first read and the four figures after it", async () => {
    vi.mocked(host.getSystemStats).mockResolvedValue(sample({ cpuPercent: 0 }));
    const { container } = render(<SystemStatsPanel active />);
    expect(container.textContent).toContain("System Resources");
    expect(container.textContent).toContain("Korvane process — updates every 5s while this tab is open");
    expect(tiles(container).map(([, value]) => value)).toEqual(["—", "—", "—", "—"]);
    await settle();
    expect(tiles(container)).toEqual([
      ["CPU Usage", "0.0%"],
      ["Memory Usage", "123.5 MB"],
      ["Uptime", "1h 2m 5s"],
      ["Process ID", "4242"],
    ]);
  });

  it("shows dashes for the figures the host could not sample", async () => {
    vi.mocked(host.getSystemStats).mockResolvedValue(sample({ cpuPercent: null, memoryMb: null, uptimeSecs: 0 }));
    const { container } = render(<SystemStatsPanel active />);
    await settle();
    expect(tiles(container).map(([, value]) => value)).toEqual(["—", "—", "0s", "4242"]);
  });

  it("shows only the heading and the message while nothing was ever read", async () => {
    vi.mocked(host.getSystemStats).mockRejectedValue(host.NO_HOST_ERROR);
    const { container } = render(<SystemStatsPanel active />);
    await settle();
    expect(container.textContent).toBe(`System Resources${host.NO_HOST_ERROR}`);
  });

  it("keeps the last figures under a later error, and clears the error with the next good read", async () => {
    vi.mocked(host.getSystemStats)
      .mockResolvedValueOnce(sample())
      .mockRejectedValueOnce(new Error("bridge closed"))
      .mockResolvedValue(sample({ pid: 1 }));
    const { container } = render(<SystemStatsPanel active />);
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(STATS_POLL_INTERVAL_MS));
    expect(tiles(container)[3]).toEqual(["Process ID", "4242"]);
    expect(container.textContent).toContain("bridge closed");
    await act(() => vi.advanceTimersByTimeAsync(STATS_POLL_INTERVAL_MS));
    expect(tiles(container)[3]).toEqual(["Process ID", "1"]);
    expect(container.textContent).not.toContain("bridge closed");
  });

  it("makes no call while inactive and starts over with an immediate read when made active", async () => {
    vi.mocked(host.getSystemStats).mockResolvedValue(sample());
    const { rerender } = render(<SystemStatsPanel active={false} />);
    await act(() => vi.advanceTimersByTimeAsync(3 * STATS_POLL_INTERVAL_MS));
    expect(host.getSystemStats).not.toHaveBeenCalled();
    rerender(<SystemStatsPanel active />);
    expect(host.getSystemStats).toHaveBeenCalledTimes(1);
    rerender(<SystemStatsPanel active={false} />);
    await act(() => vi.advanceTimersByTimeAsync(3 * STATS_POLL_INTERVAL_MS));
    expect(host.getSystemStats).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
