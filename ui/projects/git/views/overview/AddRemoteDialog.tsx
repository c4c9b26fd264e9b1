import { useState } from "react";
import { Button, Checkbox, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector } from "../../../../foundation/store";
import { addGitRemote } from "../../actions/remotes";
import { setGitAuthCredentials } from "../../credentials";
import { credentialOrigin, normalizeRemoteUrl, stripRemoteUserinfo } from "../../remoteUrl";

/** What a typed address becomes: the address to add, and the user name and password it carried, if any. */
export function remoteToAdd(typed: string): { url: string; credentials: { username: string; password: string } | null } {
  const { url, credentials } = stripRemoteUserinfo(normalizeRemoteUrl(typed));
  return { url, credentials: credentials && credentials.password !== "" ? credentials : null };
}

export function AddRemoteDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const dispatch = useAppDispatch();
  const busy = useAppSelector((state) => state.git.busy);
  // Kept while the panel lives, so a second opening shows the name used last.
  const [name, setName] = useState("origin");
  const [url, setUrl] = useState("");
  const [saveCredentials, setSaveCredentials] = useState(false);
  const carried = remoteToAdd(url).credentials;

  const submit = async () => {
    if (url.trim() === "") return;
    const remote = remoteToAdd(url);
    const keep = saveCredentials && remote.credentials;
    // The password is split off here so it never travels in the action.
    const added = await dispatch(addGitRemote({ name: name.trim() || "origin", url: remote.url }));
    if (keep && addGitRemote.fulfilled.match(added)) {
      await setGitAuthCredentials({ ...keep, origin: credentialOrigin(remote.url) ?? "" });
    }
    setUrl("");
    setSaveCredentials(false);
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md" data-add-remote-dialog="">
        <DialogHeader>
          <DialogTitle>Add Remote</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-3 text-sm">
          <div className="flex flex-col gap-1">
            <Label htmlFor="git-remote-name">Name</Label>
            <Input id="git-remote-name" placeholder="origin" value={name} onChange={(event) => setName(event.target.value)} />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="git-remote-url">URL</Label>
            <Input
              id="git-remote-url"
              autoFocus
              placeholder="https://github.com/owner/repo.git"
              value={url}
              onChange={(event) => setUrl(event.target.value)}
              onKeyDown={(event) => {
                if (event.key !== "Enter") return;
                event.preventDefault();
                // As the button: nothing starts while another git command runs.
                if (!busy) void submit();
              }}
            />
          </div>
          {carried && (
            <div className="flex items-start gap-2">
              <Checkbox id="git-remote-save-credentials" checked={saveCredentials} onCheckedChange={(value) => setSaveCredentials(value === true)} />
              <Label htmlFor="git-remote-save-credentials" className="leading-snug">
                Save the user name and password from this URL for fetch / pull / push (the remote is stored without them)
              </Label>
            </div>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={busy || url.trim() === ""} onClick={() => void submit()}>
            Add Remote
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
