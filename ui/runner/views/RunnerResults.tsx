import { ArrowLeft, Download, Play } from "lucide-react";
import { memo, useCallback, useState } from "react";
import { Panel } from "react-resizable-panels";
import { Button, PanelHandle, PersistedPanelGroup, VirtualList, cn } from "../../foundation/kit";
import { methodClassName } from "../../foundation/model";
import { testErrorMessage, useAppDispatch, useAppSelector } from "../../foundation/store";
import { downloadReport, type RunnerReportFormat } from "../downloadReport";
import { testNameOf } from "../reports";
import { clearRunnerResults, setActiveResultId, setRunnerFilter, type RunnerFilter } from "../runnerSlice";
import type { RunnerResultItem } from "../runnerTypes";

const FILTERS: RunnerFilter[] = ["all", "passed", "failed", "skipped"];
const REPORTS: Array<{ format: RunnerReportFormat; label: string }> = [
  { format: "json", label: "JSON" },
  { format: "junit", label: "JUnit" },
  { format: "html", label: "HTML" },
];
const ROW_HEIGHT = 44;

const passes = (filter: RunnerFilter, result: RunnerResultItem) => filter === "all" || result.status === filter;
const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

const statusColour: Record<RunnerResultItem["status"], string> = {
  failed: "text-destructive",
  passed: "text-green-600 dark:text-green-500",
  skipped: "text-muted-foreground",
  running: "",
};

// Rows are kept when their result is unchanged: a run replaces one result at a time.
const ResultRow = memo(function ResultRow({ result, active, onSelect }: { result: RunnerResultItem; active: boolean; onSelect(id: string): void }) {
  return (
    <button
      type="button"
      data-result-row={result.status}
      aria-current={active ? "true" : undefined}
      onClick={() => onSelect(result.id)}
      className={cn("flex h-full min-h-11 w-full flex-col justify-center border-b border-border px-3 text-left text-sm", statusColour[result.status], active && "bg-accent")}
    >
      <span className="flex w-full items-center gap-2">
        <span className={cn("w-14 shrink-0 text-xs font-semibold", methodClassName(result.method))}>{result.method.toUpperCase()}</span>
        <span className="min-w-0 flex-1 truncate" data-result-name="">
          {testNameOf(result)}
        </span>
        <span className="shrink-0 text-xs tabular-nums">
          {result.httpStatus ?? "—"} · {result.durationMs ?? 0}ms
        </span>
      </span>
      {result.errorMessage && (
        <span className="truncate pl-16 text-xs" data-result-error="">
          {result.errorMessage}
        </span>
      )}
    </button>
  );
});

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="flex flex-col gap-1">
      <h3 className="text-xs font-semibold uppercase text-muted-foreground">{title}</h3>
      {children}
    </section>
  );
}

function ResultDetail({ result }: { result: RunnerResultItem | undefined }) {
  if (!result) return <p className="p-4 text-sm text-muted-foreground">Select a result to inspect response, tests, and logs.</p>;
  const preview = result.responsePreview;
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 overflow-auto p-4 text-sm" data-result-detail="">
      <p className="font-semibold">{testNameOf(result)}</p>
      <p className="break-all text-xs">
        {result.method} {result.requestUrl ?? ""}
      </p>
      <p className="text-xs" data-detail-status="">
        {result.status}
        {result.httpStatus !== undefined && ` · HTTP ${result.httpStatus}`}
        {result.durationMs !== undefined && ` · ${result.durationMs}ms`}
        {` · iteration ${result.iteration}`}
      </p>
      {result.tests.length > 0 && (
        <Section title="Tests">
          <ul data-detail-tests="">
            {result.tests.map((test, index) => (
              <li key={index} className={test.status === "passed" ? "text-green-600 dark:text-green-500" : "text-destructive"}>
                {test.status === "passed" ? "✓" : "✗"} {test.name}
                {testErrorMessage(test) ? ` — ${testErrorMessage(test)}` : ""}
              </li>
            ))}
          </ul>
        </Section>
      )}
      {result.logs.length > 0 && (
        <Section title="Console">
          <pre className="max-h-40 overflow-auto rounded bg-muted p-2 text-xs" data-detail-console="">
            {result.logs.map((entry) => `[${entry.level}] ${entry.message}`).join("\n")}
          </pre>
        </Section>
      )}
      {preview ? (
        <>
          <Section title="Response body">
            <pre className="max-h-[40vh] overflow-auto whitespace-pre-wrap break-all rounded bg-muted p-2 text-xs" data-detail-body="">
              {preview.body}
            </pre>
          </Section>
          <Section title="Headers">
            <ul className="text-xs">
              {Object.entries(preview.headers ?? {}).map(([name, value]) => (
                <li key={name} className="break-all">
                  {name}: {value}
                </li>
              ))}
            </ul>
          </Section>
        </>
      ) : (
        <p className="text-xs text-muted-foreground">{result.status === "running" ? "Running…" : "No response body saved."}</p>
      )}
    </div>
  );
}

/** The Results page: filter chips and reports, the list of results and the detail of the active one. */
export function RunnerResults({ running, selectedCount, onSetup, onRunAgain }: { running: boolean; selectedCount: number; onSetup(): void; onRunAgain(): void }) {
  const dispatch = useAppDispatch();
  const results = useAppSelector((state) => state.runner.results);
  const filter = useAppSelector((state) => state.runner.filter);
  const activeResultId = useAppSelector((state) => state.runner.activeResultId);
  const shown = results.filter((result) => passes(filter, result));
  const count = (chip: RunnerFilter) => results.reduce((total, result) => total + (passes(chip, result) ? 1 : 0), 0);
  const active = activeResultId === null ? undefined : results.find((result) => result.id === activeResultId);
  const select = useCallback((id: string) => dispatch(setActiveResultId(id)), [dispatch]);
  // Why the last report chosen was not written; a cancelled dialog is no failure.
  const [reportError, setReportError] = useState<string | null>(null);
  const saveReport = async (format: RunnerReportFormat) => {
    const action = await dispatch(downloadReport(format));
    setReportError(downloadReport.rejected.match(action) ? `The report was not saved: ${action.payload || "the file could not be written"}` : null);
  };

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2">
        {FILTERS.map((chip) => (
          <button
            key={chip}
            type="button"
            data-filter-chip={chip}
            aria-pressed={filter === chip}
            onClick={() => dispatch(setRunnerFilter(chip))}
            className={cn("rounded-full border border-border px-2 py-0.5 text-xs", filter === chip && "bg-primary text-primary-foreground")}
          >
            {capitalised(chip)} {count(chip)}
          </button>
        ))}
        <div className="ml-auto flex gap-1">
          {!running && (
            <>
              <Button
                size="sm"
                variant="outline"
                onClick={() => {
                  onSetup();
                  dispatch(clearRunnerResults());
                }}
              >
                <ArrowLeft className="size-4" />
                Back to setup
              </Button>
              <Button size="sm" disabled={selectedCount === 0} onClick={onRunAgain}>
                <Play className="size-4" />
                Run again
              </Button>
            </>
          )}
          {REPORTS.map(({ format, label }) => (
            <Button key={format} size="sm" variant="secondary" disabled={results.length === 0} onClick={() => void saveReport(format)}>
              {format === "json" && <Download className="size-4" />}
              {label}
            </Button>
          ))}
        </div>
      </div>
      {reportError !== null && (
        <p role="alert" data-report-error="" className="border-b border-border bg-destructive/10 px-3 py-1 text-xs text-destructive">
          {reportError}
        </p>
      )}
      <div className="min-h-0 flex-1">
        <PersistedPanelGroup id="korvane-runner-results-v2" orientation="horizontal" panelIds={["results-list", "results-detail"]}>
          <Panel id="results-list" defaultSize="40" minSize="28" className="border-r border-border">
            <VirtualList
              items={shown}
              rowHeight={ROW_HEIGHT}
              itemKey={(result) => result.id}
              className="h-full"
              renderRow={(result) => <ResultRow result={result} active={result.id === activeResultId} onSelect={select} />}
              empty={<p className="p-4 text-sm text-muted-foreground">{running ? "Running collection…" : "No results in this filter."}</p>}
            />
          </Panel>
          <PanelHandle orientation="horizontal" />
          <Panel id="results-detail" minSize="35">
            <ResultDetail result={active} />
          </Panel>
        </PersistedPanelGroup>
      </div>
    </div>
  );
}
