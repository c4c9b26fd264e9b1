import { ensureDefaultWorkspace } from "../foundation/db";
import { loadAppSettings, type AppDispatch } from "../foundation/store";
import { bootstrapWorkspaces } from "../foundation/workspaces";
import type { BootSteps } from "./useBootSequence";

/**
 * The database first (its first access creates, migrates and repairs it and
 * seeds the first workspace), then the settings and the workspace together.
 */
export function appBootSteps(dispatch: AppDispatch): BootSteps {
  return {
    boot: () => ensureDefaultWorkspace(),
    // Both thunks settle, fulfilled or rejected, without throwing here.
    workspace: () => Promise.all([dispatch(loadAppSettings()), dispatch(bootstrapWorkspaces())]),
  };
}
