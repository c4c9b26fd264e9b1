import type { FolderRecord, RequestDraft } from "../foundation/model";
import type { HttpResponsePayload } from "../foundation/host";
import type { CookieRecord } from "../requests/cookies";
import type { ScriptTestResult } from "../foundation/store";
import type { ScriptCookieChange, ScriptLogEntry } from "../requests/scriptRunner";

/** One row of a data file: column (or key) name → value; CSV rows hold texts only. */
export type RunnerDataRow = Record<string, unknown>;

/** The options of one runner session. */
export interface RunnerConfig {
  collectionId: string;
  folderId: string | null;
  collectionName: string;
  delayMs: number;
  includeTags: string[];
  excludeTags: string[];
  iterations: number;
  parallel: boolean;
  concurrency: number;
  stopOnFailure: boolean;
  failOnHttpError: boolean;
  saveResponses: boolean;
  dataFileName?: string;
  dataRows?: RunnerDataRow[];
}

export const defaultRunnerConfig: RunnerConfig = {
  collectionId: "",
  folderId: null,
  collectionName: "Collection",
  delayMs: 0,
  includeTags: [],
  excludeTags: [],
  iterations: 1,
  parallel: false,
  concurrency: 5,
  stopOnFailure: false,
  failOnHttpError: false,
  saveResponses: true,
};

/** One runnable request of the session's tree. */
export interface RunnerQueueItem {
  requestId: string;
  name: string;
  method: string;
  /** The folders between the collection root and the request, outermost first, joined by " / ". */
  folderPath: string;
  tags: string[];
}

export type RunnerResultStatus = "running" | "passed" | "failed" | "skipped";

/** One request run in one iteration. */
export interface RunnerResultItem {
  id: string;
  requestId: string;
  name: string;
  folderPath: string;
  method: string;
  iteration: number;
  status: RunnerResultStatus;
  httpStatus?: number;
  durationMs?: number;
  errorMessage?: string;
  skipReason?: "skipRequest" | "cancelled";
  tests: ScriptTestResult[];
  logs: ScriptLogEntry[];
  responsePreview?: HttpResponsePayload | null;
  requestUrl?: string;
}

export interface RunnerCallbacks {
  onItemStart(item: RunnerResultItem): void;
  onItemComplete(item: RunnerResultItem): void;
  onCookieIngest(setCookies: HttpResponsePayload["set_cookies"]): Promise<void>;
  onScriptCookies(url: string, changes: ScriptCookieChange[]): Promise<void>;
  getCookies(): readonly CookieRecord[];
  loadRequest(requestId: string): RequestDraft | null;
  /** The previews of these results were let go to keep the run within its preview budget. */
  onPreviewsDropped?(resultIds: string[]): void;
}

export interface RunnerSettings {
  ignoreSsl: boolean;
  timeoutMs: number;
}

export interface RunnerRunInput {
  config: RunnerConfig;
  queue: RunnerQueueItem[];
  iterationRows: RunnerDataRow[];
  variables: Record<string, unknown>;
  folders: readonly FolderRecord[];
  settings: RunnerSettings;
  signal: AbortSignal;
  callbacks: RunnerCallbacks;
}

export interface RunnerItemOutcome {
  result: RunnerResultItem;
  variables: Record<string, unknown>;
  nextRequestName: string | null;
}

export interface RunnerRunOutcome {
  cancelled: boolean;
  results: RunnerResultItem[];
  variables: Record<string, unknown>;
}

/** Longest response body a result keeps, in UTF-16 code units. */
export const RUNNER_BODY_LIMIT = 1_000_000;
