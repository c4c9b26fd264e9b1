import { setDiskChangedTabIds } from "../../../foundation/collections";
import { applyTabReload, planFullTabReload, refreshFilesystemCollections, refreshFromDisk } from "../../sync";
import { closeForDeletedRequests, isRequestTab, type AppDispatch, type RootState } from "../../../foundation/store";

/** Some request tab holds edits not yet written. */
export function hasUnsavedRequestTabs(state: RootState): boolean {
  return state.tabs.tabs.some((tab) => isRequestTab(tab) && tab.unsaved === true);
}

/**
 * After a pull: the project's rows and tabs read again as after any change
 * on disk, so a tab with unsaved edits keeps its draft and is flagged.
 */
export async function reloadAfterPull(dispatch: AppDispatch, getState: () => RootState): Promise<void> {
  if (getState().collections.sourceMode !== "filesystem") return;
  await dispatch(refreshFromDisk(undefined));
}

/**
 * After a branch switch: the rows and every request tab come from the new
 * work tree (the user was told unsaved edits would be reloaded), and tabs of
 * requests the branch does not hold close.
 */
export async function reloadAfterBranchSwitch(dispatch: AppDispatch, getState: () => RootState): Promise<void> {
  if (getState().collections.sourceMode !== "filesystem") return;
  const read = await dispatch(refreshFilesystemCollections());
  if (!refreshFilesystemCollections.fulfilled.match(read) || !read.payload) return;
  const plan = planFullTabReload({ tabs: getState().tabs.tabs, requests: read.payload.requests });
  applyTabReload(dispatch, plan);
  dispatch(setDiskChangedTabIds([]));
  if (plan.missingRequestIds.length > 0) await dispatch(closeForDeletedRequests({ requestIds: plan.missingRequestIds }));
}
