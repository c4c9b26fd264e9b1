import { ArrowDown, ArrowUp, ChevronsUpDown, GitBranch, Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Input,
  cn,
} from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../../../foundation/store";
import { checkoutGitBranch } from "../../actions/checkout";
import { createGitBranch } from "../../actions/createBranch";
import { branchCountText, branchMenuModel, compactBranchTitle } from "./branchList";

export const NO_COMMITS_NOTE = "No commits yet \u2014 creating a branch only renames HEAD. Commit first so branches are kept separately.";
export const RENAME_EXPLANATION = "This repo has no commits yet. This renames the current branch \u2014 previous names are not kept until you commit.";
export const CREATE_EXPLANATION = "Creates a new branch from your current commit and switches to it. Your previous branch stays in the list.";

export interface GitBranchMenuProps {
  /** "compact" for the status bar, "default" for the git panel. */
  variant?: "default" | "compact";
  className?: string;
}

/** The current branch with a menu to switch to another local branch or create one. */
export function GitBranchMenu({ variant = "default", className }: GitBranchMenuProps) {
  const dispatch = useAppDispatch();
  const status = useAppSelector((state) => state.git.status);
  const commits = useAppSelector((state) => state.git.commits);
  const branchNames = useAppSelector((state) => state.git.branches);
  const busy = useAppSelector((state) => state.git.busy);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [typed, setTyped] = useState("");

  const model = branchMenuModel(status, commits, branchNames);
  const { name, ahead, behind, noCommitsYet, branches, current } = model;
  const compact = variant === "compact";
  const title = compact ? compactBranchTitle(model) : noCommitsYet ? `${name} (no commits yet)` : name;
  const canConfirm = typed.trim() !== "" && !busy;

  const confirm = (event: FormEvent) => {
    event.preventDefault();
    if (!canConfirm) return;
    void dispatch(createGitBranch(typed.trim())).then(warnOnFailure);
    setTyped("");
    setDialogOpen(false);
  };

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild disabled={busy || !status?.enabled}>
          <button
            type="button"
            title={title}
            data-git-branch-menu={variant}
            className={cn(
              "flex items-center gap-1 rounded-sm disabled:opacity-40",
              compact ? "h-4 max-w-[140px] px-1.5 hover:bg-accent/60" : "h-7 w-full border border-border px-2 text-sm hover:bg-accent",
              className,
            )}
          >
            <GitBranch className={cn("shrink-0", compact ? "size-2.5" : "size-3.5")} />
            <span className="truncate">{name}</span>
            {compact && ahead > 0 && (
              <span className="flex items-center">
                <ArrowUp className="size-2.5" />
                {ahead}
              </span>
            )}
            {compact && behind > 0 && (
              <span className="flex items-center">
                <ArrowDown className="size-2.5" />
                {behind}
              </span>
            )}
            <ChevronsUpDown className={cn("shrink-0", compact ? "size-2.5" : "ml-auto size-3.5")} />
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent side={compact ? "top" : "bottom"} align="start" className="w-56">
          <div className="px-2 py-1.5 text-xs text-muted-foreground">{noCommitsYet ? NO_COMMITS_NOTE : branchCountText(branches.length)}</div>
          {branches.length === 0 ? (
            <DropdownMenuItem disabled>No branches yet</DropdownMenuItem>
          ) : (
            branches.map((branch) => (
              <DropdownMenuItem
                key={branch}
                className="font-mono text-xs"
                onSelect={() => {
                  if (branch !== current) void dispatch(checkoutGitBranch(branch)).then(warnOnFailure);
                }}
              >
                {branch === current ? `\u2713 ${branch}` : branch}
              </DropdownMenuItem>
            ))
          )}
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={() => setDialogOpen(true)}>
            <Plus />
            Create branch…
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <Dialog open={dialogOpen} onOpenChange={setDialogOpen}>
        <DialogContent className="max-w-sm">
          <form onSubmit={confirm} className="grid gap-4">
            <DialogHeader>
              <DialogTitle>{noCommitsYet ? "Rename branch" : "Create branch"}</DialogTitle>
              <DialogDescription>{noCommitsYet ? RENAME_EXPLANATION : CREATE_EXPLANATION}</DialogDescription>
            </DialogHeader>
            <Input autoFocus aria-label="Branch name" placeholder="feature/my-branch" value={typed} onChange={(event) => setTyped(event.target.value)} />
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => setDialogOpen(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={!canConfirm}>
                {noCommitsYet ? "Rename" : "Create"}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
    </>
  );
}
