import { useAppSelector } from "../../../../foundation/store";
import { countConflictedPaths } from "../../../sync";
import { conflictNoticeLine } from "./changeRules";

export function GitConflictNotice() {
  const count = useAppSelector((state) => countConflictedPaths(state.git.status?.changes ?? []));
  if (count === 0) return null;
  return (
    <div role="alert" className="mx-2 mt-2 rounded-md border border-destructive/40 bg-destructive/10 p-2 text-xs">
      <p className="font-medium text-destructive">{conflictNoticeLine(count)}</p>
      <p className="mt-1 text-muted-foreground">Select a conflicted file (C) to accept ours/theirs, open the request, or mark resolved after editing.</p>
    </div>
  );
}
