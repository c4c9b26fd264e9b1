import { Play, Square } from "lucide-react";
import { useEffect, useState } from "react";
import { Button, cn } from "../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import { cancelRun } from "../cancelRun";
import { activeGlobalEnvironmentName } from "../downloadReport";
import { startRun } from "../startRun";
import { RunnerResults } from "./RunnerResults";
import { RunnerSetup, type SaveNewRequest } from "./RunnerSetup";
import { useQueueSync } from "./useQueueSync";

type Page = "setup" | "results";

/** The runner tab: the session's Setup and Results pages under one header. */
export function RunnerView({ saveRequest }: { saveRequest: SaveNewRequest }) {
  const dispatch = useAppDispatch();
  const config = useAppSelector((state) => state.runner.config);
  const phase = useAppSelector((state) => state.runner.phase);
  const resultCount = useAppSelector((state) => state.runner.results.length);
  const selectedCount = useAppSelector((state) => state.runner.selectedRequestIds.length);
  const environment = useAppSelector(activeGlobalEnvironmentName);
  const [page, setPage] = useState<Page>(() => (phase === "running" || phase === "completed" ? "results" : "setup"));
  useQueueSync();

  useEffect(() => {
    if (phase === "running" || phase === "completed") setPage("results");
    // A new session, cleared results or reset settings: there is nothing to show but the setup.
    else if (phase === "configuring") setPage("setup");
  }, [phase]);

  if (!config) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-1 text-center text-sm" data-runner-view="">
        <p className="font-medium">No runner session</p>
        <p className="text-muted-foreground">
          Right-click a collection or folder in the sidebar and choose <em>Run</em>.
        </p>
      </div>
    );
  }

  const running = phase === "running";
  const run = () => {
    setPage("results");
    void dispatch(startRun()).then(warnOnFailure);
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-runner-view="" data-runner-phase={phase}>
      <header className="flex items-center gap-3 border-b border-border px-4 py-2">
        <div className="min-w-0 flex-1">
          <p className="truncate font-semibold" data-runner-title="">
            {config.collectionName}
          </p>
          <p className="text-xs text-muted-foreground">Collection Runner · Env: {environment ?? "No environment"}</p>
        </div>
        <div className="flex rounded-md border border-border p-0.5" role="group" aria-label="Runner page">
          {(["setup", "results"] as const).map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={page === name}
              disabled={name === "results" && resultCount === 0 && !running}
              onClick={() => setPage(name)}
              className={cn("rounded px-2 py-0.5 text-xs disabled:opacity-50", page === name && "bg-accent font-medium")}
            >
              {name === "setup" ? "Setup" : resultCount > 0 ? `Results (${resultCount})` : "Results"}
            </button>
          ))}
        </div>
        {running ? (
          <Button size="sm" variant="destructive" onClick={() => void dispatch(cancelRun())}>
            <Square className="size-4" />
            Stop
          </Button>
        ) : (
          <Button size="sm" disabled={selectedCount === 0} onClick={run} data-header-run="">
            <Play className="size-4" />
            Run {selectedCount}
          </Button>
        )}
      </header>
      <div className="min-h-0 flex-1">
        {page === "setup" ? (
          <RunnerSetup config={config} running={running} onRun={run} saveRequest={saveRequest} />
        ) : (
          <RunnerResults running={running} selectedCount={selectedCount} onSetup={() => setPage("setup")} onRunAgain={() => void dispatch(startRun()).then(warnOnFailure)} />
        )}
      </div>
    </div>
  );
}
