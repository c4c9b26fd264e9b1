import { Check, GitBranch } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../../../foundation/store";
import { pullGitRemote } from "../../actions/pull";
import { fetchGitRemote, pushGitRemote } from "../../actions/sync";
import { credentialOrigin } from "../../remoteUrl";
import { formatLastFetched } from "./formatLastFetched";
import { GitCredentialsBox } from "./GitCredentialsBox";

const commits = (count: number) => `${count} commit${count === 1 ? "" : "s"}`;

/** The one line under the counters: up to date, else the commits ahead, else those behind. */
export function syncStatusLine(ahead: number, behind: number): string | null {
  if (ahead === 0 && behind === 0) return null;
  return ahead > 0 ? `${commits(ahead)} ahead of remote` : `${commits(behind)} behind remote`;
}

function SyncButton({ label, badge, badgeClass, disabled, onClick }: { label: string; badge: number; badgeClass?: string; disabled: boolean; onClick: () => void }) {
  return (
    <Button size="sm" variant="outline" disabled={disabled} onClick={onClick} data-sync-action={label}>
      {label}
      {badge > 0 && (
        <span data-badge className={`rounded-full px-1.5 text-[10px] ${badgeClass ?? "bg-muted"}`}>
          {badge}
        </span>
      )}
    </Button>
  );
}

export function GitSyncView() {
  const dispatch = useAppDispatch();
  const status = useAppSelector((state) => state.git.status);
  const busy = useAppSelector((state) => state.git.busy);
  const remotes = useAppSelector((state) => state.git.remotes);
  const ahead = status?.ahead ?? 0;
  const behind = status?.behind ?? 0;
  const branch = status?.branch ?? "HEAD";
  const line = syncStatusLine(ahead, behind);
  const mono = (text: ReactNode) => <span className="font-mono">{text}</span>;
  return (
    <div className="flex h-full flex-col items-center gap-3 overflow-auto p-6 text-center" data-git-sync>
      <GitBranch className="size-8 text-muted-foreground" />
      <p className="text-sm">
        Fetch, pull, or push on {mono(branch)}
        {status?.upstream && <> tracking {mono(status.upstream)}</>}.
      </p>
      <div className="flex gap-2">
        <SyncButton label="Fetch" badge={0} disabled={busy} onClick={() => void dispatch(fetchGitRemote()).then(warnOnFailure)} />
        <SyncButton label="Pull" badge={behind} disabled={busy} onClick={() => void dispatch(pullGitRemote()).then(warnOnFailure)} />
        <SyncButton label="Push" badge={ahead} badgeClass="bg-green-600 text-white" disabled={busy} onClick={() => void dispatch(pushGitRemote()).then(warnOnFailure)} />
      </div>
      <p className="text-xs text-muted-foreground">Last fetched: {formatLastFetched(status?.lastFetchedAt)}</p>
      <p className="text-sm" data-git-counters>
        <span className="text-green-600">↑ {ahead} Ahead</span>
        {" | "}↓ {behind} Behind
      </p>
      {line === null ? (
        <p className="flex items-center gap-1 text-sm text-green-600">
          <Check className="size-4" />
          Your branch is up to date
        </p>
      ) : (
        <p className="text-sm">{line}</p>
      )}
      <GitCredentialsBox origin={credentialOrigin(remotes[0]?.url ?? "") ?? ""} />
    </div>
  );
}
