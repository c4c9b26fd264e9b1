import { fsClient } from "../../../foundation/host";
import { refreshFromDisk } from "../../sync";
import { createAppAsyncThunk, openRequest, setGitError, type AppDispatch } from "../../../foundation/store";
import { normalizePosix, REQUEST_EXT } from "../../format";
import { hasConflictMarkers } from "../../sync";
import { isWorkTreePath, REFUSED_CONFLICT_PATH } from "../conflictPath";
import { GitOperationError } from "../formatGitError";
import { setGitSuccess, setGitView } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, recordGitFailure, refreshGitState, requireProjectPath } from "./course";

export type ConflictSide = "ours" | "theirs";

export const MARKERS_LEFT_QUESTION = "This file still contains conflict markers (<<<<<<<). Stage it anyway?";

/** Asked before a side replaces a file whose markers are gone, which holds the user's own resolution. */
export const replaceResolvedQuestion = (side: ConflictSide) =>
  `This file has no conflict markers left. Replace it with ${side === "ours" ? "our" : "their"} version?`;

export const noRequestForConflict = (path: string) => `No open collection request for ${path}`;

const isRequestFile = (path: string) => path.endsWith(REQUEST_EXT);

const absoluteIn = (folder: string, path: string) => normalizePosix(`${folder.replace(/\/+$/, "")}/${path}`);

/** The file's text, or null when it cannot be read as text. */
const readConflictText = (projectPath: string, path: string) => fsClient.readTextFile(absoluteIn(projectPath, path)).catch(() => null);

function refuseOutsidePaths(dispatch: AppDispatch, path: string): void {
  if (!isWorkTreePath(path)) recordGitFailure(dispatch, new GitOperationError(REFUSED_CONFLICT_PATH));
}

/** After a request file changed on disk, the tree and its clean tabs show the new text; a failed reload is not reported. */
async function reloadRequestFile(dispatch: AppDispatch, path: string): Promise<void> {
  if (isRequestFile(path)) await dispatch(refreshFromDisk(undefined)).catch(() => undefined);
}

/** Takes our or their version of a conflicted file and stages it. */
export const resolveGitConflict = createAppAsyncThunk("git/resolveConflict", async ({ path, side }: { path: string; side: ConflictSide }, api) => {
  const projectPath = requireProjectPath(api.getState());
  refuseOutsidePaths(api.dispatch, path);
  const text = await readConflictText(projectPath, path);
  if (text !== null && !hasConflictMarkers(text) && !window.confirm(replaceResolvedQuestion(side))) return;
  await guarded(api, async (folder) => {
    api.dispatch(setGitError(null));
    await getGitOperations().resolveConflict(folder, path, side);
    await refreshGitState(api.dispatch, folder);
    await reloadRequestFile(api.dispatch, path);
    api.dispatch(setGitSuccess(`Resolved ${path} using ${side === "ours" ? "ours" : "theirs"}`));
  });
});

/** Stages a conflicted file the user settled by hand, asking first while markers remain. */
export const markGitConflictResolved = createAppAsyncThunk("git/markConflictResolved", async (path: string, api) => {
  requireProjectPath(api.getState());
  refuseOutsidePaths(api.dispatch, path);
  await guarded(api, async (folder) => {
    api.dispatch(setGitError(null));
    const text = (await readConflictText(folder, path)) ?? "";
    if (hasConflictMarkers(text) && !window.confirm(MARKERS_LEFT_QUESTION)) return;
    await getGitOperations().stage(folder, [path]);
    await refreshGitState(api.dispatch, folder);
    await reloadRequestFile(api.dispatch, path);
    api.dispatch(setGitSuccess(`Marked ${path} as resolved`));
  });
});

/** Opens the request whose file is in conflict; answers its id, or null. */
export const openConflictZelk = createAppAsyncThunk("git/openConflictZelk", async (path: string, { dispatch, getState }) => {
  if (!isRequestFile(path)) return null;
  const { projectPath, workspaceRootPath } = getState().git;
  const target = projectPath ? absoluteIn(projectPath, path) : null;
  const request =
    target && workspaceRootPath
      ? getState().collections.requests.find((candidate) => candidate.source_path && absoluteIn(workspaceRootPath, candidate.source_path) === target)
      : undefined;
  if (!request) {
    dispatch(setGitError(noRequestForConflict(path)));
    return null;
  }
  await dispatch(openRequest({ savedRequest: request }));
  dispatch(setGitView("changes"));
  return request.id;
});
