import { Trash2 } from "lucide-react";
import { Button } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../../../foundation/store";
import { removeGitRemote, removeRemoteQuestion } from "../../actions/remotes";
import { redactUserinfo } from "../../remoteUrl";

export function GitRemotesList({ onAddRemote }: { onAddRemote: () => void }) {
  const dispatch = useAppDispatch();
  const remotes = useAppSelector((state) => state.git.remotes);
  const busy = useAppSelector((state) => state.git.busy);
  const remove = (name: string) => {
    if (window.confirm(removeRemoteQuestion(name))) void dispatch(removeGitRemote(name)).then(warnOnFailure);
  };
  return (
    <div className="flex flex-col gap-3 p-4" data-git-remotes>
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold">Remotes</h2>
        <Button size="sm" variant="outline" onClick={onAddRemote}>
          Add Remote
        </Button>
      </div>
      {remotes.length === 0 ? (
        <p className="text-sm text-muted-foreground">No remotes configured.</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border rounded-md border border-border">
          {remotes.map((remote) => (
            <li key={remote.name} className="flex items-center gap-2 px-3 py-2" data-git-remote={remote.name}>
              <div className="min-w-0 flex-1">
                <div className="text-sm font-medium">{remote.name}</div>
                <div className="truncate font-mono text-xs text-muted-foreground">{redactUserinfo(remote.url)}</div>
              </div>
              <Button
                size="icon"
                variant="ghost"
                className="size-7"
                title={`Remove ${remote.name}`}
                aria-label={`Remove ${remote.name}`}
                disabled={busy}
                onClick={() => remove(remote.name)}
              >
                <Trash2 className="size-4" />
              </Button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
