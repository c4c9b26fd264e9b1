import { X } from "lucide-react";
import { cn } from "../../../../foundation/kit";
import { useAppDispatch, useAppSelector } from "../../../../foundation/store";
import { setGitError, setGitSuccess } from "../../gitSlice";
import { redactUserinfo } from "../../remoteUrl";

/** The last error, else the last success, with a control that dismisses both. */
export function GitMessageBar() {
  const dispatch = useAppDispatch();
  const lastError = useAppSelector((state) => state.git.lastError);
  const lastSuccess = useAppSelector((state) => state.git.lastSuccess);
  const text = lastError ?? lastSuccess;
  if (text === null) return null;
  const isError = lastError !== null;
  return (
    <div
      role={isError ? "alert" : "status"}
      data-git-message={isError ? "error" : "success"}
      className={cn(
        "flex items-start gap-2 border-b px-3 py-2 text-sm",
        isError ? "border-destructive/40 bg-destructive/10 text-destructive" : "border-green-600/40 bg-green-600/10 text-green-700 dark:text-green-400",
      )}
    >
      <span className="min-w-0 flex-1 break-words">{redactUserinfo(text)}</span>
      <button
        type="button"
        aria-label="Dismiss"
        className="rounded-sm p-0.5 hover:bg-accent"
        onClick={() => {
          dispatch(setGitError(null));
          dispatch(setGitSuccess(null));
        }}
      >
        <X className="size-4" />
      </button>
    </div>
  );
}
