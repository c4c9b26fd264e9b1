import { useAppSelector } from "../../../../foundation/store";
import { skippedNoticeLine } from "./changeRules";

const NONE: string[] = [];

/** Names the work-tree entries that git's status, staging and commits leave out. */
export function GitSkippedNotice() {
  const skipped = useAppSelector((state) => state.git.status?.skippedPaths ?? NONE);
  const line = skippedNoticeLine(skipped);
  if (line === null) return null;
  return (
    <div role="status" data-git-skipped="" className="mx-2 mt-2 rounded-md border border-amber-500/40 bg-amber-500/10 p-2 text-xs">
      <p className="font-medium break-all">{line}</p>
      <p className="mt-1 text-muted-foreground">Names that contain “..” or another spelling of “.git” are not read or written here; rename them to track them.</p>
    </div>
  );
}
