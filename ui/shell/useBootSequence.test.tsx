import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { render } from "../foundation/kit/testing";
import { MIN_BOOT_MS, useBootSequence, type BootPhase, type BootSteps } from "./useBootSequence";

function Probe({ steps, seen }: { steps: BootSteps; seen: BootPhase[] }) {
  const { phase } = useBootSequence(steps);
  if (seen[seen.length - 1] !== phase) seen.push(phase);
  return null;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("useBootSequence", () => {
  it("steps through the phases and holds ready back until 80 ms have passed", async () => {
    const seen: BootPhase[] = [];
    const workspace = vi.fn(() => Promise.resolve());
    render(<Probe steps={{ boot: () => Promise.resolve(), workspace }} seen={seen} />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(seen).toEqual(["boot", "workspace"]);
    expect(workspace).toHaveBeenCalledOnce();
    await act(() => vi.advanceTimersByTimeAsync(MIN_BOOT_MS - 20));
    expect(seen).toEqual(["boot", "workspace"]);
    await act(() => vi.advanceTimersByTimeAsync(20));
    expect(seen).toEqual(["boot", "workspace", "ready"]);
  });

  it("skips the workspace step after a failed boot step and still gets ready", async () => {
    const seen: BootPhase[] = [];
    const workspace = vi.fn(() => Promise.resolve());
    render(<Probe steps={{ boot: () => Promise.reject(new Error("no database")), workspace }} seen={seen} />);
    await act(() => vi.advanceTimersByTimeAsync(MIN_BOOT_MS));
    expect(workspace).not.toHaveBeenCalled();
    expect(seen).toEqual(["boot", "ready"]);
  });

  it("gets ready when the workspace step fails", async () => {
    const seen: BootPhase[] = [];
    render(<Probe steps={{ boot: () => Promise.resolve(), workspace: () => Promise.reject(new Error("locked")) }} seen={seen} />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    await act(() => vi.advanceTimersByTimeAsync(MIN_BOOT_MS));
    expect(seen).toEqual(["boot", "workspace", "ready"]);
  });
});
