import { createAppAsyncThunk, failureMessage } from "../../foundation/store";
import type { ScanFs, ScanOptions, ScanProgress, ScanResult } from "../core";
import { ENTER_REPOSITORY_URL, SCAN_CANCELLED } from "../remote";
import { SUPERSEDED, endActiveScan, isActiveScan, startActiveScan } from "./activeScan";
import { setScanProgress } from "./scanProgress";
import type { ScannerSource } from "./scannerSlice";

export const SELECT_FOLDER_FIRST = "Select a project folder to scan.";

export interface RunScanArgs {
  source: ScannerSource;
  projectPath: string | null;
  githubUrl: string;
  githubRef: string;
  githubToken: string;
  baseUrl: string;
}

export type RunScanOutcome = { stale: true } | { stale: false; result: ScanResult };

class ScanStopped extends Error {}

type ScanWork = typeof import("./scanWork");

async function inWorker(work: ScanWork, fs: ScanFs, options: ScanOptions, signal: AbortSignal): Promise<ScanResult> {
  const outcome = await work.scanInWorker(fs, options, signal);
  if (outcome.stale) throw new ScanStopped();
  return outcome.result;
}

/** Scans the chosen folder or hosted repository; progress goes to the scanner's state while it runs. */
export const runScan = createAppAsyncThunk("scanner/runScan", async (args: RunScanArgs, { dispatch, rejectWithValue }) => {
  const controller = startActiveScan();
  const { signal } = controller;
  const onProgress = (progress: ScanProgress) => {
    if (isActiveScan(controller)) dispatch(setScanProgress(progress));
  };
  const github = args.source === "github";
  // Cancelling answers at once; a download already on its way ends unseen.
  const stopped = new Promise<never>((_, reject) => signal.addEventListener("abort", () => reject(new ScanStopped()), { once: true }));
  stopped.catch(() => {});
  const untilStopped = (work: Promise<ScanResult>) => {
    work.catch(() => {});
    return Promise.race([work, stopped]);
  };
  let work: ScanWork | null = null;
  try {
    if (github) {
      const url = args.githubUrl.trim();
      if (url === "") return rejectWithValue(ENTER_REPOSITORY_URL);
      const ref = args.githubRef.trim();
      const token = args.githubToken.trim();
      const loaded = (work = await import("./scanWork"));
      const result = await untilStopped(
        loaded.scanGitHubRepository({
          url,
          ...(ref !== "" ? { ref } : {}),
          ...(token !== "" ? { token } : {}),
          baseUrl: args.baseUrl,
          signal,
          onProgress,
          scan: (fs, options) => inWorker(loaded, fs, options, signal),
        }),
      );
      return { stale: false, result } as RunScanOutcome;
    }
    if (!args.projectPath) return rejectWithValue(SELECT_FOLDER_FIRST);
    const loaded = (work = await import("./scanWork"));
    const result = await untilStopped(
      inWorker(loaded, loaded.createLocalScanFs({ root: args.projectPath }), { projectPath: args.projectPath, baseUrl: args.baseUrl, onProgress }, signal),
    );
    return { stale: false, result } as RunScanOutcome;
  } catch (error) {
    if (signal.reason === SUPERSEDED) return { stale: true } as RunScanOutcome;
    if (signal.aborted || error instanceof ScanStopped) return rejectWithValue(SCAN_CANCELLED);
    // A scan whose code did not load fails with the load's reason.
    return rejectWithValue(github && work ? work.describeScanError(error) : failureMessage(error));
  } finally {
    endActiveScan(controller);
  }
});
