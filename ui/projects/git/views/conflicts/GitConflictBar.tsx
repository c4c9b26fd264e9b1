import { Button } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector } from "../../../../foundation/store";
import { markGitConflictResolved, openConflictZelk, resolveGitConflict } from "../../actions/conflicts";
import { opensAsRequest, theirsTitle } from "./conflictRules";

/** The ways out of a conflicted file: our side, their side, or the user's own edit staged. */
export function GitConflictBar({ path }: { path: string }) {
  const dispatch = useAppDispatch();
  const busy = useAppSelector((state) => state.git.busy);
  const rebase = useAppSelector((state) => state.git.status?.rebaseInProgress ?? false);
  return (
    <div role="toolbar" aria-label="Conflict" className="flex flex-wrap items-center gap-2 border-b border-destructive/40 bg-destructive/10 px-4 py-2" data-git-conflict-bar="">
      <span className="text-sm font-semibold text-destructive">Conflict</span>
      <Button size="sm" variant="outline" disabled={busy} title="Keep our version (HEAD)" onClick={() => void dispatch(resolveGitConflict({ path, side: "ours" }))}>
        Accept ours
      </Button>
      <Button size="sm" variant="outline" disabled={busy} title={theirsTitle(rebase)} onClick={() => void dispatch(resolveGitConflict({ path, side: "theirs" }))}>
        Accept theirs
      </Button>
      <Button size="sm" variant="outline" disabled={busy} title="Stage as resolved after you edited the file" onClick={() => void dispatch(markGitConflictResolved(path))}>
        Mark resolved
      </Button>
      {opensAsRequest(path) ? (
        <Button size="sm" variant="outline" disabled={busy} onClick={() => void dispatch(openConflictZelk(path))}>
          Open in Korvane
        </Button>
      ) : null}
    </div>
  );
}
