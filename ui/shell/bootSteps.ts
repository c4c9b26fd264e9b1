import { ensureDefaultWorkspace, getDb } from "../foundation/db";
import { loadAppSettings, warnOnFailure, type AppDispatch } from "../foundation/store";
import { bootstrapWorkspaces } from "../projects/binding";
import { preloadFirstScreen } from "./layout/lazyViews";
import type { BootSteps } from "./useBootSequence";

/**
 * The database first (its first access creates, migrates and repairs it and
 * seeds the first workspace), then the settings and the workspace together.
 */
export function appBootSteps(dispatch: AppDispatch, preload: () => Promise<void> = preloadFirstScreen): BootSteps {
  // The first screen's code loads meanwhile; the boot is ready only once it is
  // there, so the layout never shows without it. A failed load is left to the
  // view's own loading.
  let firstScreen: Promise<void> | null = null;
  const startPreload = () => (firstScreen ??= preload().catch(() => undefined));
  return {
    boot: () => {
      startPreload();
      return ensureDefaultWorkspace();
    },
    // Both thunks settle, fulfilled or rejected, without throwing here; the
    // settings load logs its own failure.
    workspace: () => Promise.all([dispatch(loadAppSettings()), dispatch(bootstrapWorkspaces()).then(warnOnFailure), startPreload()]),
  };
}

/**
 * Sets off what the boot waits for first, the database's load (which creates,
 * migrates and repairs it) and the first screen's code, while the page is
 * still rendering its first, empty frame; the boot's own steps then join
 * them. A failure is left to the boot, which tries again.
 */
export function startBootEarly(preload: () => Promise<void> = preloadFirstScreen): void {
  void preload().catch(() => undefined);
  void getDb().catch(() => undefined);
}
