import type { ThunkAction, UnknownAction } from "@reduxjs/toolkit";
import { warnOnFailure, type AppDispatch, type RootState, type SettledThunkAction } from "../store";

/** An area's load of the active workspace's data: makes the operation to dispatch. */
export type WorkspaceLoad = () => ThunkAction<Promise<SettledThunkAction>, RootState, undefined, UnknownAction>;

// By name, so registering an area twice does not load its data twice.
const workspaceLoads = new Map<string, WorkspaceLoad>();

/** Adds a load to the bootstrap and to every reload of a workspace's data (beside the history). */
export function registerWorkspaceLoad(name: string, load: WorkspaceLoad): void {
  workspaceLoads.set(name, load);
}

/** Dispatches every registered load at once; each ends inside its own operation, a failure logged. */
export function dispatchWorkspaceLoads(dispatch: AppDispatch): Array<Promise<void>> {
  return [...workspaceLoads.values()].map((load) => dispatch(load()).then(warnOnFailure));
}
