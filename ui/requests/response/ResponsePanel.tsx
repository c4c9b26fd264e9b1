import { AlertCircle, Check, Clock, TriangleAlert, X } from "lucide-react";
import { memo, useLayoutEffect, useMemo, useRef, useState } from "react";
import { EmptyState, SplashScreen } from "../../foundation/brand";
import { formatBytes, formatDuration } from "../../foundation/history";
import { cn, Tabs, TabsList, TabsTrigger } from "../../foundation/kit";
import { updateDraft, updateTab, useAppDispatch, useAppSelector, type StoredResponse, type TabScriptState } from "../../foundation/store";
import { DotSeparator, TestResultsPanel, TimelineStageRow } from "../../foundation/results";
import type { RequestDraft } from "../../foundation/model";
import { QuerySupportBadge, type QueryCapability } from "../queryMethod";
import { GraphqlResponseView } from "./GraphqlResponseView";
import { ResponseBodyView } from "./ResponseBodyView";
import { ResponseFormatPicker } from "./ResponseFormatPicker";
import { firstScriptError, hasScriptActivity, responseEditorTheme, responseStatusColor, timingRows } from "./responseFormat";
import { useResponseViewState } from "./useResponseViewState";

export type ResponseViewName = "pretty" | "graphql" | "raw" | "headers" | "timeline" | "tests";

const isQueryRejected = (method: string | undefined, status: number) => (method ?? "").toUpperCase() === "QUERY" && (status === 405 || status === 501);

/** The capability the badge shows: the stored one, or for a refused QUERY one made from this answer. */
function badgeCapability(method: string, response: StoredResponse): QueryCapability | null {
  const stored = response.query_support as QueryCapability | null | undefined;
  if (stored) return stored;
  if (!isQueryRejected(method, response.status)) return null;
  return { host: "", status: "rejected", allowedMethods: [], acceptQueryMediaTypes: [], updatedAt: Date.now(), lastStatusCode: response.status };
}

function ScriptStatus({ scripts }: { scripts: TabScriptState | undefined }) {
  if (!scripts) return null;
  if (scripts.running) {
    return (
      <span className="ml-auto flex items-center gap-1 text-muted-foreground">
        <Clock className="size-3.5 animate-pulse" /> Scripts
      </span>
    );
  }
  if (firstScriptError(scripts.pipeline)) {
    return (
      <span className="ml-auto flex items-center gap-1 text-destructive">
        <X className="size-3.5" /> Script failed
      </span>
    );
  }
  const tests = scripts.testResults ?? [];
  if (!hasScriptActivity(scripts.pipeline, scripts.logs?.length ?? 0, tests.length)) return null;
  const failed = tests.some((test) => test.status === "failed");
  const text = failed ? "Tests failed" : tests.length > 0 ? `${tests.length} passed` : "Scripts ok";
  const Icon = failed ? TriangleAlert : Check;
  return (
    <span className={cn("ml-auto flex items-center gap-1", failed ? "text-amber-600 dark:text-amber-400" : "text-green-600 dark:text-green-400")} data-script-status="">
      <Icon className="size-3.5" data-icon={failed ? "warning" : "check"} /> {text}
    </span>
  );
}

function RawView({ body }: { body: string }) {
  if (body === "") return <div className="flex size-full items-center justify-center text-sm text-muted-foreground">(empty body)</div>;
  return <pre className="size-full overflow-auto whitespace-pre-wrap break-words p-3 font-mono text-xs">{body}</pre>;
}

function HeadersView({ headers }: { headers: Record<string, string> }) {
  const rows = Object.entries(headers ?? {});
  if (rows.length === 0) return <div className="flex size-full items-center justify-center text-sm text-muted-foreground">No headers</div>;
  return (
    <div className="size-full overflow-auto p-2">
      <table className="w-full text-xs">
        <tbody>
          {rows.map(([name, value]) => (
            <tr key={name} className="border-b border-border/50 align-top">
              <td className="py-1 pr-4 font-mono font-medium whitespace-nowrap">{name}</td>
              <td className="break-all py-1 font-mono text-muted-foreground">{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

interface ResponseViewTabsProps {
  shown: ResponseViewName;
  graphqlAvailable: boolean;
  testCount: number;
  anyFailed: boolean;
  onSelect: (view: ResponseViewName) => void;
}

// Keeps its props across a send, so an answer draws what it changes rather than every view tab.
const ResponseViewTabs = memo(function ResponseViewTabs({ shown, graphqlAvailable, testCount, anyFailed, onSelect }: ResponseViewTabsProps) {
  return (
    <Tabs className="min-w-0 max-w-full" value={shown} onValueChange={(value) => onSelect(value as ResponseViewName)}>
      <TabsList aria-label="Response views" className="h-8 max-w-full overflow-x-auto">
        <TabsTrigger value="pretty" className="text-xs">Pretty</TabsTrigger>
        {graphqlAvailable ? <TabsTrigger value="graphql" className="text-xs">GraphQL</TabsTrigger> : null}
        <TabsTrigger value="raw" className="text-xs">Raw</TabsTrigger>
        <TabsTrigger value="headers" className="text-xs">Headers</TabsTrigger>
        <TabsTrigger value="timeline" className="text-xs">Timing</TabsTrigger>
        <TabsTrigger value="tests" className="text-xs">
          Tests
          {testCount > 0 ? <span className={cn("ml-1", anyFailed ? "text-amber-600 dark:text-amber-400" : "text-muted-foreground")}>{testCount}</span> : null}
        </TabsTrigger>
      </TabsList>
    </Tabs>
  );
});

interface ShownResponseProps {
  tabId: string;
  response: StoredResponse;
  /** The draft's method and body type: the only parts of the request this view shows. */
  draft: Pick<RequestDraft, "method" | "bodyType"> | undefined;
  scripts: TabScriptState | undefined;
  selected: ResponseViewName;
  onSelect: (view: ResponseViewName) => void;
}

const ShownResponse = memo(function ShownResponse({ tabId, response, draft, scripts, selected, onSelect }: ShownResponseProps) {
  const dispatch = useAppDispatch();
  const theme = useAppSelector((state) => state.settings.theme);
  const body = typeof response.body === "string" ? response.body : "";
  const view = useResponseViewState(body, response.headers);
  const editorTheme = responseEditorTheme(theme);
  const tests = scripts?.testResults ?? [];
  const scriptError = firstScriptError(scripts?.pipeline);
  const graphqlAvailable = draft?.bodyType === "graphql" || view.graphqlShaped;
  const shown: ResponseViewName = selected === "graphql" && !graphqlAvailable ? "pretty" : selected;
  const anyFailed = tests.some((test) => test.status === "failed");

  const retryAs = (method: "POST" | "GET") => {
    dispatch(updateDraft({ tabId, changes: method === "GET" ? { method: "GET", bodyType: "none", body: "" } : { method: "POST" } }));
    dispatch(updateTab({ id: tabId, changes: { unsaved: true } }));
  };

  return (
    <div className="flex size-full min-h-0 flex-col" data-response-panel={tabId}>
      <div className="flex shrink-0 flex-wrap items-center gap-2 border-b px-3 py-1.5 text-xs" data-status-line>
        <span className={cn("font-semibold", responseStatusColor(response.status))} data-status>
          {/* Status 0 is no status: the request got no HTTP answer, and the text says why. */}
          {response.status > 0 ? `${response.status} ${response.status_text}` : response.status_text}
        </span>
        <DotSeparator />
        <span className="flex items-center gap-1 text-muted-foreground">
          <Clock className="size-3.5" />
          {formatDuration(response.duration_ms)}
        </span>
        <DotSeparator />
        <span className="text-muted-foreground">{formatBytes(response.size_bytes)}</span>
        {response.request_method ? (
          <>
            <DotSeparator />
            <span className="font-mono text-muted-foreground" title="HTTP method placed on the wire">
              {response.request_method.toUpperCase()}
            </span>
          </>
        ) : null}
        {draft ? <QuerySupportBadge method={draft.method} response={response} capability={badgeCapability(draft.method, response)} onRetryAs={retryAs} /> : null}
        <ScriptStatus scripts={scripts} />
      </div>
      {response.error || scriptError ? (
        <div className="flex shrink-0 items-start gap-2 border-b bg-destructive/10 px-3 py-1.5 text-xs text-destructive" role="alert" data-error-strip>
          <AlertCircle className="mt-px size-3.5 shrink-0" />
          <div className="min-w-0 break-words">
            {response.error ? <div>{response.error}</div> : null}
            {scriptError ? <div>{`Script (${scriptError.phase}): ${scriptError.message}`}</div> : null}
          </div>
        </div>
      ) : null}
      {isQueryRejected(draft?.method, response.status) ? (
        <div className="shrink-0 border-b bg-amber-500/10 px-3 py-1.5 text-xs text-amber-700 dark:text-amber-400">
          This server may not support HTTP QUERY. Retry as POST or GET.
        </div>
      ) : null}
      {/* A narrow panel scrolls the view tabs and puts the format picker under them. */}
      <div className="flex shrink-0 flex-wrap items-center justify-between gap-2 border-b px-2 py-1">
        <ResponseViewTabs shown={shown} graphqlAvailable={graphqlAvailable} testCount={tests.length} anyFailed={anyFailed} onSelect={onSelect} />
        {/* Hidden while a stale GraphQL choice falls back to Pretty, until a tab is chosen. */}
        {selected === "pretty" ? <ResponseFormatPicker view={view} /> : null}
      </div>
      <div className="min-h-0 flex-1" data-response-view={shown}>
        {shown === "pretty" ? <ResponseBodyView body={body} editorTheme={editorTheme} view={view} /> : null}
        {shown === "graphql" ? <GraphqlResponseView body={body} editorTheme={editorTheme} forceGraphQL={draft?.bodyType === "graphql"} /> : null}
        {shown === "raw" ? <RawView body={body} /> : null}
        {shown === "headers" ? <HeadersView headers={response.headers} /> : null}
        {shown === "timeline" ? (
          <div className="size-full overflow-auto px-3 py-2">
            {timingRows(response.timing, scripts?.pipeline).map((row, index) => (
              <TimelineStageRow key={`${index}:${row.label}`} label={row.label} value={row.value} success={row.success ?? true} error={row.error} />
            ))}
          </div>
        ) : null}
        {shown === "tests" ? <TestResultsPanel results={tests} /> : null}
      </div>
    </div>
  );
});

/*
 * No other work starts while the request is out: whatever runs on the page then
 * delays the handling of the answer and lengthens the exchange as measured. The
 * code view loads when the answer is shown.
 */
function SendingView() {
  return <SplashScreen fullScreen={false} message="Sending request" submessage="Waiting for response..." />;
}

/*
 * The waiting view's style and layout are worked out in a task of their own,
 * once the call is out. Left to the next frame, they fell into whichever task
 * came first, most often the one that brings the answer in, which then waited
 * for them.
 */
function useLayoutWhileWaiting(loading: boolean) {
  const panel = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (!loading) return;
    const timer = setTimeout(() => void panel.current?.offsetHeight, 0);
    return () => clearTimeout(timer);
  }, [loading]);
  return panel;
}

/** The lower (or right) half of a request tab: the waiting view, the last response, its tests, or the empty view. */
export function ResponsePanel({ tabId }: { tabId: string }) {
  const loading = useAppSelector((state) => state.response.loading[tabId] ?? false);
  const response = useAppSelector((state) => state.response.responses[tabId]);
  // The method and body type alone, so a key typed into the editor does not draw the response again.
  const method = useAppSelector((state) => state.request.drafts[tabId]?.method);
  const bodyType = useAppSelector((state) => state.request.drafts[tabId]?.bodyType);
  const draft = useMemo(() => (method === undefined || bodyType === undefined ? undefined : { method, bodyType }), [method, bodyType]);
  const scripts = useAppSelector((state) => state.scriptExecution.byTab[tabId]);
  const [selected, setSelected] = useState<ResponseViewName>("pretty");
  const [lastSeenTests, setLastSeenTests] = useState(0);
  const panel = useLayoutWhileWaiting(loading);

  // Counted per panel, so showing another tab with more results selects Tests too.
  const testCount = scripts?.testResults?.length ?? 0;
  if (testCount !== lastSeenTests) {
    if (testCount > lastSeenTests) setSelected("tests");
    setLastSeenTests(testCount);
  }

  // While a send is out the last response stays mounted under the waiting view, which covers it, so the
  // answer updates the views in place rather than building the code editor again. Hidden, it keeps what it
  // showed when the send began: drawing it again, or hiding it by a style its whole subtree inherits, would
  // only delay the page's handling of the answer.
  const hidden = useRef({ response, scripts });
  if (!loading || !hidden.current.response) hidden.current = { response, scripts };
  const held = hidden.current;

  if (held.response) {
    return (
      <div ref={panel} className="relative size-full min-h-0">
        <div className="size-full min-h-0" inert={loading || undefined} aria-hidden={loading || undefined}>
          <ShownResponse tabId={tabId} response={held.response} draft={draft} scripts={held.scripts} selected={selected} onSelect={setSelected} />
        </div>
        {loading ? (
          <div className="absolute inset-0">
            <SendingView />
          </div>
        ) : null}
      </div>
    );
  }
  if (loading) return <SendingView />;
  if (testCount > 0) {
    return (
      <div className="flex size-full min-h-0 flex-col">
        <div className="shrink-0 border-b px-3 py-1.5 text-sm font-medium">Tests</div>
        <div className="min-h-0 flex-1">
          <TestResultsPanel results={scripts!.testResults} />
        </div>
      </div>
    );
  }
  return <EmptyState />;
}
