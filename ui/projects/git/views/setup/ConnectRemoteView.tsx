import { Earth } from "lucide-react";
import { Button } from "../../../../foundation/kit";

export function ConnectRemoteView({ onAddRemote, needsFirstCommit = false }: { onAddRemote: () => void; needsFirstCommit?: boolean }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center">
      <Earth className="size-8 text-muted-foreground" />
      <h2 className="text-base font-semibold">Connect a remote</h2>
      <p className="max-w-md text-sm text-muted-foreground">
        {needsFirstCommit
          ? "Make your first commit from Changes, then add a remote URL to push this project online."
          : "Paste an existing GitHub, GitLab, or other Git HTTPS URL to fetch, pull, and push."}
      </p>
      <ol className="flex flex-col gap-1 text-left text-sm">
        <li>
          1. Stage and commit your <code>korvane/</code> files
        </li>
        <li>
          2. Add a remote (e.g. <code>https://github.com/you/repo.git</code>)
        </li>
        <li>3. Use Sync to push</li>
      </ol>
      <Button size="sm" onClick={onAddRemote}>
        Add Remote
      </Button>
    </div>
  );
}
