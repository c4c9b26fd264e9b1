export interface ServedCounts {
  /** Requests being served now. */
  inFlight: number;
  /** The most requests served at once since the start or the last reset. */
  maxInFlight: number;
  /** Requests received since the start or the last reset. */
  total: number;
  /** Requests received by path. */
  byPath: Map<string, number>;
}

export interface CountingServer {
  origin: string;
  counts: ServedCounts;
  /** Resolves once at least `count` requests are being served at once. */
  untilInFlight(count: number): Promise<void>;
  /** Resolves once nothing is being served. */
  untilIdle(): Promise<void>;
  reset(): void;
  close(): Promise<void>;
}

/**
 * A loopback server counting what it serves: `/ok` answers 200 at once,
 * `/wait?ms=N` after N ms, `/flaky` 500 for every tenth request to it.
 */
export function startCountingServer(): Promise<CountingServer>;
