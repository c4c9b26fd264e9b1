import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { render } from "../../../../foundation/kit/testing";
import { GIT_PANEL_REFRESH_MS, GIT_SUCCESS_EXPIRY_MS, useRefreshCycle, useSuccessExpiry } from "./usePanelTimers";

interface CycleProps {
  projectPath: string | null;
  showsProjectFiles: boolean;
  busy: boolean;
}

const refresh = vi.fn();
const loadProjectFiles = vi.fn();
const expire = vi.fn();

function Cycle(props: CycleProps) {
  useRefreshCycle({ ...props, refresh, loadProjectFiles });
  return null;
}

function Expiry({ text }: { text: string | null }) {
  useSuccessExpiry(text, expire);
  return null;
}

const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  refresh.mockReset();
  loadProjectFiles.mockReset();
  expire.mockReset();
});

afterEach(() => vi.useRealTimers());

describe("the panel's status refresh", () => {
  it("does nothing without a project", () => {
    render(<Cycle projectPath={null} showsProjectFiles={false} busy={false} />);
    advance(GIT_PANEL_REFRESH_MS * 2);
    expect(refresh).not.toHaveBeenCalled();
    expect(loadProjectFiles).not.toHaveBeenCalled();
  });

  it("refreshes at once, loads the project's files only while the tree shows the database, then every 15 s", () => {
    const view = render(<Cycle projectPath="/p" showsProjectFiles={false} busy={false} />);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(loadProjectFiles).toHaveBeenCalledTimes(1);
    // The tree switching to the project's files starts the cycle again, without loading them twice.
    view.rerender(<Cycle projectPath="/p" showsProjectFiles busy={false} />);
    expect(refresh).toHaveBeenCalledTimes(2);
    expect(loadProjectFiles).toHaveBeenCalledTimes(1);
    advance(GIT_PANEL_REFRESH_MS - 1);
    expect(refresh).toHaveBeenCalledTimes(2);
    advance(1);
    expect(refresh).toHaveBeenCalledTimes(3);
  });

  it("skips the ticks that fall while git is busy, without queueing them", () => {
    const view = render(<Cycle projectPath="/p" showsProjectFiles busy={false} />);
    view.rerender(<Cycle projectPath="/p" showsProjectFiles busy />);
    advance(GIT_PANEL_REFRESH_MS * 3);
    expect(refresh).toHaveBeenCalledTimes(1);
    view.rerender(<Cycle projectPath="/p" showsProjectFiles busy={false} />);
    expect(refresh).toHaveBeenCalledTimes(1);
    advance(GIT_PANEL_REFRESH_MS);
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it("starts over for another project and stops when the panel goes away", () => {
    const view = render(<Cycle projectPath="/a" showsProjectFiles busy={false} />);
    advance(GIT_PANEL_REFRESH_MS / 2);
    view.rerender(<Cycle projectPath="/b" showsProjectFiles busy={false} />);
    expect(refresh).toHaveBeenCalledTimes(2);
    advance(GIT_PANEL_REFRESH_MS / 2);
    expect(refresh).toHaveBeenCalledTimes(2);
    advance(GIT_PANEL_REFRESH_MS / 2);
    expect(refresh).toHaveBeenCalledTimes(3);
    view.rerender(<Cycle projectPath={null} showsProjectFiles busy={false} />);
    advance(GIT_PANEL_REFRESH_MS * 2);
    expect(refresh).toHaveBeenCalledTimes(3);
  });
});

describe("the expiry of success messages", () => {
  it("clears a message 4 s after it was set", () => {
    render(<Expiry text="Fetched from remote" />);
    advance(GIT_SUCCESS_EXPIRY_MS - 1);
    expect(expire).not.toHaveBeenCalled();
    advance(1);
    expect(expire).toHaveBeenCalledTimes(1);
  });

  it("waits 4 s again for a newer message, and never for none", () => {
    const view = render(<Expiry text="Remote origin added" />);
    advance(GIT_SUCCESS_EXPIRY_MS - 1000);
    view.rerender(<Expiry text="Pushed to remote" />);
    advance(GIT_SUCCESS_EXPIRY_MS - 1);
    expect(expire).not.toHaveBeenCalled();
    advance(1);
    expect(expire).toHaveBeenCalledTimes(1);
    view.rerender(<Expiry text={null} />);
    advance(GIT_SUCCESS_EXPIRY_MS * 2);
    expect(expire).toHaveBeenCalledTimes(1);
  });

  it("drops the wait when the panel goes away", () => {
    const view = render(<Expiry text="Committed changes" />);
    view.rerender(<></>);
    advance(GIT_SUCCESS_EXPIRY_MS * 2);
    expect(expire).not.toHaveBeenCalled();
  });
});
