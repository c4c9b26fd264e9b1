import { KeyRound } from "lucide-react";
import { useEffect, useState } from "react";
import { Button, Input } from "../../../../foundation/kit";
import { useAppDispatch } from "../../../../foundation/store";
import { getGitAuthCredentials, setGitAuthCredentials } from "../../credentials";
import { setGitSuccess } from "../../gitSlice";

/**
 * The saved HTTPS credentials for the first remote's origin. A saved token is
 * never read back into a field: the box says "Saved" and offers to replace
 * or clear it.
 */
export function GitCredentialsBox({ origin }: { origin: string }) {
  const dispatch = useAppDispatch();
  const [username, setUsername] = useState("git");
  const [token, setToken] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const [savedFlag, setSavedFlag] = useState(false);
  const [replacing, setReplacing] = useState(false);

  useEffect(() => {
    let live = true;
    void getGitAuthCredentials().then((saved) => {
      if (!live || !saved) return;
      setUsername(saved.username || "git");
      setSavedFlag(true);
    });
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    const secret = token.trim();
    if (secret === "") {
      await setGitAuthCredentials(null);
      setSavedFlag(false);
      dispatch(setGitSuccess("Cleared saved Git credentials"));
      return;
    }
    await setGitAuthCredentials({ username: username.trim() || "git", password: secret, origin });
    setToken("");
    setSavedFlag(true);
    setReplacing(false);
    dispatch(setGitSuccess("Saved GitHub credentials for fetch / pull / push"));
  };

  const clear = async () => {
    setToken("");
    await setGitAuthCredentials(null);
    setSavedFlag(false);
    setReplacing(false);
    dispatch(setGitSuccess("Cleared Git credentials"));
  };

  const showFields = !savedFlag || replacing;
  return (
    <div className="flex w-full max-w-md flex-col rounded-md border border-border text-left" data-git-credentials>
      <button type="button" className="flex items-center gap-2 px-3 py-2 text-sm" aria-expanded={formOpen} onClick={() => setFormOpen((open) => !open)}>
        <KeyRound className="size-4 text-muted-foreground" />
        <span className="flex-1 text-left">GitHub credentials (PAT)</span>
        <span className="text-xs text-muted-foreground">
          {savedFlag ? "Saved" : "Not set"} · {formOpen ? "Hide" : "Show"}
        </span>
      </button>
      {formOpen && (
        <div className="flex flex-col gap-2 border-t border-border p-3">
          <p className="text-xs text-muted-foreground">
            Private repos need a Personal Access Token. Username can be your GitHub username or <code>git</code>; paste the PAT as the password.
          </p>
          {showFields ? (
            <form
              className="flex flex-col gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                void save();
              }}
            >
              <Input placeholder="Username" autoComplete="username" value={username} onChange={(event) => setUsername(event.target.value)} />
              <Input type="password" placeholder="Personal Access Token" autoComplete="current-password" value={token} onChange={(event) => setToken(event.target.value)} />
              <div className="flex gap-2">
                <Button size="sm" type="submit">
                  Save
                </Button>
                <Button size="sm" type="button" variant="outline" onClick={() => void clear()}>
                  Clear
                </Button>
              </div>
            </form>
          ) : (
            <div className="flex items-center gap-2">
              <span className="flex-1 text-xs">
                Saved for <span className="font-mono">{username}</span>
              </span>
              <Button size="sm" variant="outline" onClick={() => setReplacing(true)}>
                Replace
              </Button>
              <Button size="sm" variant="outline" onClick={() => void clear()}>
                Clear
              </Button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
