import { ChevronDown, ChevronRight, CircleCheck, CircleMinus, CircleX } from "lucide-react";
import { useState } from "react";
import { cn } from "../kit";

export type TestStatus = "passed" | "failed" | "skipped";

/** One test's outcome; the error comes as a bare message or with its stack. */
export interface TestResult {
  name: string;
  status: TestStatus;
  durationMs: number;
  error?: string | { message?: string; stack?: string } | null;
}

/** A duration with exactly one decimal: 12.34 → "12.3ms". */
export function formatTestDuration(durationMs: number): string {
  return `${(Number.isFinite(durationMs) ? durationMs : 0).toFixed(1)}ms`;
}

function errorParts(error: TestResult["error"]): { message?: string; stack?: string } | null {
  if (!error) return null;
  return typeof error === "string" ? { message: error } : error;
}

const STATUS_ICONS = {
  passed: <CircleCheck aria-label="passed" className="size-4 shrink-0 text-green-600 dark:text-green-400" />,
  failed: <CircleX aria-label="failed" className="size-4 shrink-0 text-destructive" />,
  skipped: <CircleMinus aria-label="skipped" className="size-4 shrink-0 text-muted-foreground" />,
} satisfies Record<TestStatus, unknown>;

export function TestResultRow({ result }: { result: TestResult }) {
  const [open, setOpen] = useState(false);
  const error = errorParts(result.error);
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <li className="border-b border-border/50 last:border-b-0">
      <button
        type="button"
        aria-expanded={error ? open : undefined}
        onClick={() => error && setOpen((was) => !was)}
        className={cn("flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm", error ? "cursor-pointer hover:bg-accent/50" : "cursor-default")}
      >
        {error ? <Chevron className="size-3.5 shrink-0 text-muted-foreground" /> : <span className="w-3.5 shrink-0" />}
        {STATUS_ICONS[result.status]}
        <span className="min-w-0 flex-1 truncate">{result.name}</span>
        <span className="shrink-0 font-mono text-xs tabular-nums text-muted-foreground">{formatTestDuration(result.durationMs)}</span>
      </button>
      {error && open ? (
        <div className="mx-3 mb-2 rounded-sm bg-destructive/10 px-3 py-2 font-mono text-xs text-destructive">
          <div className="whitespace-pre-wrap break-words">{error.message}</div>
          {error.stack ? <pre className="mt-1 whitespace-pre-wrap break-words opacity-70">{error.stack}</pre> : null}
        </div>
      ) : null}
    </li>
  );
}

export function TestResultsPanel({ results }: { results: readonly TestResult[] }) {
  if (results.length === 0) {
    return <div className="flex size-full items-center justify-center p-6 text-sm text-muted-foreground">No test results yet</div>;
  }
  const count = (status: TestStatus) => results.filter((result) => result.status === status).length;
  const skipped = count("skipped");
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex shrink-0 items-center gap-4 border-b px-3 py-2 text-sm">
        <span className="flex items-center gap-1.5" title="Passed">
          {STATUS_ICONS.passed}
          <span data-count="passed">{count("passed")}</span>
        </span>
        <span className="flex items-center gap-1.5" title="Failed">
          {STATUS_ICONS.failed}
          <span data-count="failed">{count("failed")}</span>
        </span>
        {skipped > 0 ? (
          <span className="flex items-center gap-1.5" title="Skipped">
            {STATUS_ICONS.skipped}
            <span data-count="skipped">{skipped}</span>
          </span>
        ) : null}
      </div>
      <ul className="min-h-0 flex-1 overflow-auto">
        {results.map((result, index) => (
          <TestResultRow key={`${index}:${result.name}`} result={result} />
        ))}
      </ul>
    </div>
  );
}
