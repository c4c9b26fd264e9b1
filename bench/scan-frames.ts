// What a scan page's own thread does while a scan runs in its worker: the
// gaps between painted frames, and the page's long tasks (over 50 ms), so a
// gap without one is the machine's rather than the page's.

export interface FrameSummary {
  frames: number;
  maxGapMs: number;
  p99GapMs: number;
  longTasks: number;
  longestTaskMs: number;
  /** The page's long tasks together. */
  longTaskMs: number;
}

/** Starts watching; the function it answers stops and sums up. */
export function watchFrames(): () => FrameSummary {
  const gaps: number[] = [];
  let last = performance.now();
  let running = true;
  const tick = (now: number) => {
    gaps.push(now - last);
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const tasks: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) tasks.push(entry.duration);
  });
  observer.observe({ type: "longtask", buffered: false });
  return () => {
    running = false;
    for (const entry of observer.takeRecords()) tasks.push(entry.duration);
    observer.disconnect();
    const sorted = [...gaps].sort((a, b) => a - b);
    return {
      frames: gaps.length,
      maxGapMs: sorted.at(-1) ?? 0,
      p99GapMs: sorted[Math.floor(sorted.length * 0.99)] ?? 0,
      longTasks: tasks.length,
      longestTaskMs: Math.max(0, ...tasks),
      longTaskMs: tasks.reduce((sum, value) => sum + value, 0),
    };
  };
}
