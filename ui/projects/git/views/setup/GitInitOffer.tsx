import { GitBranch } from "lucide-react";
import { Button } from "../../../../foundation/kit";

export function GitInitOffer({ busy, onInit }: { busy: boolean; onInit: () => void }) {
  return (
    <div className="flex h-full items-center justify-center p-6">
      <div className="flex max-w-sm flex-col items-center gap-3 rounded-lg border border-border p-6 text-center">
        <GitBranch className="size-8 text-muted-foreground" />
        <h2 className="text-base font-semibold">Initialize Git Repository</h2>
        <p className="text-sm text-muted-foreground">Start tracking your changes with Git. Initialize a new repository to enable version control for this project.</p>
        <Button size="sm" disabled={busy} onClick={onInit}>
          Initialize Git
        </Button>
      </div>
    </div>
  );
}
