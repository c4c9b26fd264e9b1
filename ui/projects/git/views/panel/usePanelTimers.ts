import { useEffect, useRef } from "react";

export const GIT_PANEL_REFRESH_MS = 15_000;
export const GIT_SUCCESS_EXPIRY_MS = 4_000;

/**
 * While a project is bound: a refresh at once (and the project's files into
 * the tree when it shows the database), then one every 15 s, skipped while
 * git is busy. Starts again when the project or the tree's source changes.
 */
export function useRefreshCycle({
  projectPath,
  showsProjectFiles,
  busy,
  refresh,
  loadProjectFiles,
}: {
  projectPath: string | null;
  showsProjectFiles: boolean;
  busy: boolean;
  refresh: () => void;
  loadProjectFiles: () => void;
}): void {
  // Read at each tick, so a long command suppresses the ticks inside it.
  const busyNow = useRef(busy);
  busyNow.current = busy;
  const actions = useRef({ refresh, loadProjectFiles });
  actions.current = { refresh, loadProjectFiles };

  useEffect(() => {
    if (projectPath === null) return;
    actions.current.refresh();
    if (!showsProjectFiles) actions.current.loadProjectFiles();
    const timer = setInterval(() => {
      if (!busyNow.current) actions.current.refresh();
    }, GIT_PANEL_REFRESH_MS);
    return () => clearInterval(timer);
  }, [projectPath, showsProjectFiles]);
}

/** Clears a success message 4 s after it was set; a newer message or the panel going away drops the wait. */
export function useSuccessExpiry(lastSuccess: string | null, expire: () => void): void {
  const expireNow = useRef(expire);
  expireNow.current = expire;
  useEffect(() => {
    if (lastSuccess === null) return;
    const timer = setTimeout(() => expireNow.current(), GIT_SUCCESS_EXPIRY_MS);
    return () => clearTimeout(timer);
  }, [lastSuccess]);
}
