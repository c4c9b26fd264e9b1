import { fsClient, toErrorText } from "../../foundation/host";
import type { ProjectWatcher, ProjectWatchOptions } from "./projectLayer";
import { isSelfWrite, normalizeWatchPath } from "./selfWrites";

/** Whether a reported path lies in the workspace folder and is one whose change the collection shows. */
export function isWatchedProjectPath(path: string, workspaceRootPath: string): boolean {
  const root = normalizeWatchPath(workspaceRootPath).replace(/\/$/, "");
  // Secrets and history never reach the collection's rows.
  return normalizeWatchPath(path).startsWith(root) && !path.includes(".secret.json") && !path.includes("/history/");
}

// The host's temporary file of an atomic write: ".NAME.tmp-" and six
// characters beside the target. While the target is marked as an own write,
// its temporary file is one too.
const TEMPORARY_FILE = /^(.*\/)\.(.+)\.tmp-[A-Za-z0-9]{6}$/;

function isOwnTemporaryFile(path: string): boolean {
  const match = TEMPORARY_FILE.exec(normalizeWatchPath(path));
  return match !== null && isSelfWrite(`${match[1]}${match[2]}`);
}

/**
 * Watches a workspace folder and reports the paths changed by anyone else,
 * once no change came for `debounceMs`. The program's own writes are left
 * out of a batch, not the batch with them: a foreign change made while the
 * page saved still reloads.
 */
export async function startKorvaneWatcher({ workspaceRootPath, debounceMs, onChange, onError }: ProjectWatchOptions): Promise<ProjectWatcher> {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let collected = new Set<string>();
  let stopped = false;
  let endWatch: (() => Promise<void>) | null = null;

  const flush = () => {
    timer = null;
    if (stopped) return;
    const paths = [...collected].filter((path) => !isSelfWrite(path) && !isOwnTemporaryFile(path));
    collected = new Set();
    if (paths.length > 0) onChange(paths);
  };

  try {
    endWatch = await fsClient.watch(
      workspaceRootPath,
      (event) => {
        if (stopped) return;
        const kept = event.paths
          .map((path) => path.replace(/\\/g, "/"))
          .filter((path) => isWatchedProjectPath(path, workspaceRootPath) && !isSelfWrite(path) && !isOwnTemporaryFile(path));
        if (kept.length === 0) return;
        for (const path of kept) collected.add(path);
        if (timer) clearTimeout(timer);
        timer = setTimeout(flush, debounceMs);
      },
      { recursive: true, delayMs: 0 },
    );
  } catch (failure) {
    onError(toErrorText(failure));
  }

  return {
    async stop() {
      stopped = true;
      if (timer) clearTimeout(timer);
      timer = null;
      collected = new Set();
      const end = endWatch;
      endWatch = null;
      await end?.().catch(() => {});
    },
  };
}
