import { ArrowLeft, Copy, Play, Square } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button, cn } from "../../foundation/kit";
import type { ApiTestingResultsTab } from "./apiTestingSlice";
import { loadTestTypeName, type LoadTestConfig } from "./config";
import {
  LATENCY_BUCKET_KEYS,
  LATENCY_BUCKET_LABELS,
  roundToTenth,
  type LatencyBucketKey,
  type LatencyBuckets,
  type LoadTestErrorSample,
  type LoadTestMetrics,
  type LoadTestTimelinePoint,
} from "./metrics";
import { describeLoadTestVus, formatLoadTestReport, formatStatusCounts } from "./report";
import type { LoadTestRunSnapshot } from "./snapshot";

const COPIED_MS = 1500;
const tenth = (value: number) => roundToTenth(value).toFixed(1);

type StatusTone = "active" | "muted" | "error" | "rose" | "success";

/** The status chip of a run: its label and colour. */
export function apiTestRunStatus(run: LoadTestRunSnapshot): { label: string; tone: StatusTone } {
  if (run.phase === "stopping") return { label: "Stopping…", tone: "active" };
  if (run.phase === "running") return { label: "Running", tone: "active" };
  if (run.phase === "cancelled") return { label: "Stopped", tone: "muted" };
  if (run.phase === "failed") return { label: "Failed", tone: "error" };
  if (run.breakingPoint) return { label: "Breaking point", tone: "rose" };
  return { label: "Completed", tone: "success" };
}

const CHIP_TONES: Record<StatusTone, string> = {
  active: "border-amber-500/40 bg-amber-500/15 text-amber-600 dark:text-amber-400",
  muted: "border-border bg-muted text-muted-foreground",
  error: "border-destructive/40 bg-destructive/10 text-destructive",
  rose: "border-rose-500/40 bg-rose-500/15 text-rose-600 dark:text-rose-400",
  success: "border-emerald-500/40 bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
};

export const LATENCY_BUCKET_BAR_COLORS: Record<LatencyBucketKey, string> = {
  lt50: "bg-emerald-600",
  b50_100: "bg-emerald-400",
  b100_200: "bg-primary",
  b200_500: "bg-amber-500",
  b500_1000: "bg-orange-500",
  gt1000: "bg-destructive",
};

export function ApiTestProgressBar({ percent, running }: { percent: number; running: boolean }) {
  const value = Math.min(100, Math.max(0, percent));
  return (
    <div role="progressbar" aria-valuenow={Math.round(value)} aria-valuemin={0} aria-valuemax={100} className="h-1.5 w-full overflow-hidden rounded-full bg-muted">
      <div className={cn("h-full bg-primary transition-[width] duration-200", running && "animate-pulse")} style={{ width: `${value}%` }} />
    </div>
  );
}

export function ApiTestStatCard({ label, value, sub, valueClassName }: { label: string; value: string; sub: string; valueClassName?: string }) {
  return (
    <div className="flex flex-col gap-0.5 rounded-md border p-3" data-stat={label}>
      <span className="text-[11px] uppercase tracking-wide text-muted-foreground">{label}</span>
      <span className={cn("text-lg font-semibold tabular-nums", valueClassName)}>{value}</span>
      <span className="text-[11px] text-muted-foreground">{sub}</span>
    </div>
  );
}

export function ApiTestSummaryCards({ metrics }: { metrics: LoadTestMetrics }) {
  const avgTone = metrics.avgMs >= 1000 ? "text-destructive" : metrics.avgMs >= 500 ? "text-amber-500" : undefined;
  const errorTone = metrics.errorRatePct >= 5 ? "text-destructive" : metrics.errorRatePct > 0 ? "text-amber-500" : "text-emerald-500";
  return (
    <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
      <ApiTestStatCard
        label="Avg response time"
        value={`${metrics.avgMs}ms`}
        sub={`p50: ${metrics.p50Ms}ms / p95: ${metrics.p95Ms}ms / p99: ${metrics.p99Ms}ms`}
        valueClassName={avgTone}
      />
      <ApiTestStatCard label="Throughput" value={`${metrics.throughputRps} req/s`} sub={`${metrics.totalRequests} total requests`} />
      <ApiTestStatCard label="Error rate" value={`${tenth(metrics.errorRatePct)}%`} sub={`${metrics.errorCount} errors`} valueClassName={errorTone} />
      <ApiTestStatCard label="Min / Max" value={`${metrics.minMs}ms / ${metrics.maxMs}ms`} sub={`Range: ${Math.max(0, metrics.maxMs - metrics.minMs)}ms`} />
    </div>
  );
}

export function ApiTestDistribution({ buckets, total }: { buckets: LatencyBuckets; total: number }) {
  return (
    <div className="flex flex-col gap-1.5 rounded-md border p-3">
      <h4 className="text-xs font-semibold">Response time distribution</h4>
      {LATENCY_BUCKET_KEYS.map((key) => {
        const count = buckets[key];
        const share = total > 0 ? (count / total) * 100 : 0;
        return (
          <div key={key} className="flex items-center gap-2 text-xs" data-bucket={key}>
            <span className="w-20 shrink-0 text-muted-foreground">{LATENCY_BUCKET_LABELS[key]}</span>
            <div className="h-2 flex-1 overflow-hidden rounded-full bg-muted">
              <div className={cn("h-full transition-[width] duration-300", LATENCY_BUCKET_BAR_COLORS[key])} style={{ width: `${share}%` }} />
            </div>
            <span className="w-20 shrink-0 text-right tabular-nums">{`${count} (${Math.round(share)}%)`}</span>
          </div>
        );
      })}
    </div>
  );
}

export function ApiTestTimeline({ points }: { points: readonly LoadTestTimelinePoint[] }) {
  if (points.length === 0) return <p className="p-3 text-xs text-muted-foreground">Timeline updates every second while the test runs.</p>;
  return (
    <div className="max-h-72 overflow-auto">
      <table className="w-full text-xs tabular-nums">
        <thead className="sticky top-0 bg-background text-left text-muted-foreground">
          <tr>
            {["Time", "VUs", "RPS", "Avg", "p95", "Errors", "Phase"].map((name) => (
              <th key={name} className="px-2 py-1 font-medium">
                {name}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {points.map((point) => (
            <tr key={point.elapsedSec} className="border-t">
              <td className="px-2 py-1">{`${point.elapsedSec}s`}</td>
              <td className="px-2 py-1">{point.vus}</td>
              <td className="px-2 py-1">{point.rps}</td>
              <td className="px-2 py-1">{`${point.avgMs}ms`}</td>
              <td className="px-2 py-1">{`${point.p95Ms}ms`}</td>
              <td className="px-2 py-1">{point.errors}</td>
              <td className="px-2 py-1">{point.phase ?? "—"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function ApiTestErrorList({ errors, total }: { errors: readonly LoadTestErrorSample[]; total?: number }) {
  const [expanded, setExpanded] = useState<number | null>(null);
  if (errors.length === 0) return <p className="p-3 text-xs text-muted-foreground">No errors recorded.</p>;
  const count = total ?? errors.length;
  return (
    <div className="flex flex-col gap-1">
      {count > errors.length ? <p className="px-1 text-xs text-muted-foreground">{`Showing ${errors.length} of ${count} errors`}</p> : null}
      <div className="flex max-h-72 flex-col gap-1 overflow-auto">
        {errors.map((sample, index) => (
          <button
            key={index}
            type="button"
            title={sample.message}
            aria-expanded={expanded === index}
            onClick={() => setExpanded((current) => (current === index ? null : index))}
            className="flex flex-col gap-0.5 rounded-md border p-2 text-left text-xs hover:bg-muted/50"
          >
            <span className="flex items-center justify-between gap-2">
              <span className="font-medium text-destructive">{sample.status > 0 ? `HTTP ${sample.status}` : "Network error"}</span>
              <span className="text-muted-foreground tabular-nums">{`${tenth(sample.atMs / 1000)}s · ${sample.latencyMs}ms · VU ${sample.vuId}`}</span>
            </span>
            <span className={cn("font-mono text-[11px]", expanded === index ? "whitespace-pre-wrap break-all" : "truncate")}>{sample.message}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

export function ApiTestAssertionTile({ label, value, tone }: { label: string; value: string | number; tone: "pass" | "fail" | "neutral" }) {
  const tones = {
    pass: "border-emerald-500/40 bg-emerald-500/10 text-emerald-600 dark:text-emerald-400",
    fail: "border-destructive/40 bg-destructive/10 text-destructive",
    neutral: "",
  };
  return (
    <div className={cn("flex flex-col rounded-md border p-2", tones[tone])} data-tile={label}>
      <span className="text-[11px] text-muted-foreground">{label}</span>
      <span className="text-base font-semibold tabular-nums">{value}</span>
    </div>
  );
}

export function ApiTestDetailRow({ label, value, mono }: { label: string; value: string; mono?: boolean }) {
  return (
    <div className="flex gap-2 text-xs" data-detail={label}>
      <span className="w-24 shrink-0 text-muted-foreground">{label}</span>
      <span className={cn("min-w-0 break-all", mono && "font-mono")}>{value}</span>
    </div>
  );
}

export interface ApiTestResultsProps {
  config: LoadTestConfig;
  run: LoadTestRunSnapshot;
  resultsTab: ApiTestingResultsTab;
  onResultsTab: (tab: ApiTestingResultsTab) => void;
  onStop: () => void;
  onBack: () => void;
  onRunAgain: () => void;
  running: boolean;
}

export function ApiTestResults({ config, run, resultsTab, onResultsTab, onStop, onBack, onRunAgain, running }: ApiTestResultsProps) {
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);
  const m = run.metrics;
  const status = apiTestRunStatus(run);
  const copy = () => {
    navigator.clipboard.writeText(formatLoadTestReport(config, run)).then(
      () => {
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      // A refused clipboard leaves the label as it is.
      () => undefined,
    );
  };
  const tabs: { id: ApiTestingResultsTab; label: string }[] = [
    { id: "summary", label: "Summary" },
    { id: "timeline", label: "Timeline" },
    { id: "errors", label: m.totalErrorSamples > 0 ? `Errors (${m.totalErrorSamples})` : "Errors" },
  ];
  const point = run.breakingPoint;

  return (
    <div className="flex flex-col gap-3 p-4">
      {!running ? (
        <div className="flex items-center gap-2">
          <Button type="button" variant="ghost" size="sm" onClick={onBack}>
            <ArrowLeft className="size-3.5" />
            Back to Configuration
          </Button>
          <Button type="button" variant="outline" size="sm" onClick={onRunAgain}>
            <Play className="size-3.5" />
            Run again
          </Button>
          <Button type="button" variant="outline" size="sm" onClick={copy}>
            <Copy className="size-3.5" />
            {copied ? "Copied" : "Copy summary"}
          </Button>
        </div>
      ) : null}

      <div className="flex flex-wrap items-center gap-3 text-xs" data-testid="run-status">
        <span data-testid="run-chip" className={cn("inline-flex items-center gap-1.5 rounded-full border px-2 py-0.5 font-medium", CHIP_TONES[status.tone])}>
          {status.tone === "active" ? <span className="size-1.5 animate-pulse rounded-full bg-current" /> : null}
          {status.label}
        </span>
        <span>{`${Math.round(run.elapsedMs / 1000)}s / ${config.durationSec}s`}</span>
        <span>{`${run.currentVus} VUs`}</span>
        <span>{`${m.totalRequests} requests`}</span>
        <span>{`${m.throughputRps} req/s`}</span>
        <span>{`${m.errorCount} errors`}</span>
        {run.spikePhase ? (
          <span data-testid="spike-phase" className="rounded border px-1.5 py-0.5 text-[10px] font-semibold uppercase">
            {run.spikePhase}
          </span>
        ) : null}
        {running ? (
          <Button type="button" variant="destructive" size="sm" className="ml-auto" disabled={run.phase === "stopping"} onClick={onStop}>
            <Square className="size-3 fill-current" />
            {run.phase === "stopping" ? "Stopping…" : "Stop"}
          </Button>
        ) : null}
      </div>

      <ApiTestProgressBar percent={run.progressPct} running={running} />

      {point ? (
        <p role="status" className="rounded-md border border-destructive/40 bg-destructive/10 p-2 text-xs text-destructive">
          {`Breaking point at ${point.atElapsedSec}s · ${point.vus} VUs — ${point.reason}`}
        </p>
      ) : null}

      {config.testType === "assertions" ? (
        <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
          <ApiTestAssertionTile label="Passed" value={m.assertionPassCount} tone="pass" />
          <ApiTestAssertionTile label="Failed" value={m.assertionFailCount} tone="fail" />
          <ApiTestAssertionTile label="Expect status" value={config.expectedStatus} tone="neutral" />
          <ApiTestAssertionTile label="Max latency" value={`${config.maxLatencyMs}ms`} tone="neutral" />
        </div>
      ) : null}

      <ApiTestSummaryCards metrics={m} />
      <ApiTestDistribution buckets={m.buckets} total={m.totalRequests} />

      <div className="flex flex-col">
        <div role="tablist" className="flex gap-4 border-b text-xs">
          {tabs.map((tab) => (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={resultsTab === tab.id}
              onClick={() => onResultsTab(tab.id)}
              className={cn("-mb-px border-b-2 px-1 py-1.5", resultsTab === tab.id ? "border-primary font-medium" : "border-transparent text-muted-foreground")}
            >
              {tab.label}
            </button>
          ))}
        </div>
        <div className="pt-2">
          {resultsTab === "summary" ? (
            <div className="grid grid-cols-1 gap-x-6 gap-y-1 md:grid-cols-2">
              <ApiTestDetailRow label="Test type" value={loadTestTypeName(config.testType)} />
              <ApiTestDetailRow label="Method" value={`${config.method} ${config.url || "—"}`} mono />
              <ApiTestDetailRow label="Duration" value={`${tenth(run.elapsedMs / 1000)}s of ${config.durationSec}s configured`} />
              <ApiTestDetailRow label="VUs" value={describeLoadTestVus(config)} />
              <ApiTestDetailRow label="Requests" value={`${m.totalRequests} · ${m.throughputRps} req/s`} />
              <ApiTestDetailRow label="Error rate" value={`${tenth(m.errorRatePct)}% (${m.errorCount})`} />
              <ApiTestDetailRow label="Latency" value={`avg ${m.avgMs} · p50 ${m.p50Ms} · p95 ${m.p95Ms} · p99 ${m.p99Ms} ms`} />
              <ApiTestDetailRow label="Status codes" value={formatStatusCounts(m.statusCounts)} />
            </div>
          ) : null}
          {resultsTab === "timeline" ? <ApiTestTimeline points={run.timeline} /> : null}
          {resultsTab === "errors" ? <ApiTestErrorList errors={run.errors} total={m.totalErrorSamples} /> : null}
        </div>
      </div>
    </div>
  );
}
