import { FileText, Play, Plus, RefreshCw } from "lucide-react";
import { useState } from "react";
import { Panel } from "react-resizable-panels";
import { Button, Input, Label, PanelHandle, PersistedPanelGroup } from "../../foundation/kit";
import { createRequestDraft, type RequestDraft, type RequestRecord } from "../../foundation/model";
import { openRequest, useAppDispatch, useAppSelector } from "../../foundation/store";
import { pickDataFile } from "../pickDataFile";
import { buildRunnerQueue, moveQueueEntry, splitTagInput } from "../queue";
import { deselectAllRequests, patchRunnerConfig, refreshRunnerQueue, reorderSelectedQueue, resetRunnerConfig, selectAllRequests, toggleRequestSelected } from "../runnerSlice";
import type { RunnerConfig } from "../runnerTypes";
import { concurrencyFromText, delayFromText, iterationsFromText, requestCount } from "./fieldRules";
import { RunnerOptionSwitch } from "./RunnerOptionSwitch";
import { RunnerQueueList } from "./RunnerQueueList";

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-sm">
      <span>{label}</span>
      {children}
    </label>
  );
}

const sameTags = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((tag, index) => tag === b[index]);

/**
 * A tag field keeps its text as typed (a comma or a space just typed stays) and hands on the tags it splits
 * into; a list changed elsewhere (a reset) shows as that list.
 */
function TagInput({ placeholder, tags, onChange }: { placeholder: string; tags: string[]; onChange(tags: string[]): void }) {
  const [text, setText] = useState(() => tags.join(", "));
  const shown = sameTags(splitTagInput(text), tags) ? text : tags.join(", ");
  return (
    <Input
      placeholder={placeholder}
      value={shown}
      onChange={(event) => {
        setText(event.target.value);
        const next = splitTagInput(event.target.value);
        if (!sameTags(next, tags)) onChange(next);
      }}
    />
  );
}

function SettingsPane({ config, queueSize, selectedCount, running, onRun }: { config: RunnerConfig; queueSize: number; selectedCount: number; running: boolean; onRun(): void }) {
  const dispatch = useAppDispatch();
  const patch = (changes: Partial<RunnerConfig>) => dispatch(patchRunnerConfig(changes));
  const rows = config.dataRows?.length ?? 0;
  // Why the last data file chosen could not be loaded; the configuration stays as it was.
  const [dataError, setDataError] = useState<string | null>(null);
  const pick = async () => {
    const action = await dispatch(pickDataFile());
    setDataError(pickDataFile.rejected.match(action) ? (action.payload ?? "The data file could not be read") : null);
  };
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 overflow-auto p-4" data-runner-settings="">
      <div>
        <h2 className="text-sm font-semibold">Run settings</h2>
        <p className="text-xs text-muted-foreground" data-scope-size="">
          {requestCount(queueSize)} in scope
        </p>
      </div>
      <Field label="Delay between requests (ms)">
        <Input type="number" min={0} value={config.delayMs} disabled={running || config.parallel} onChange={(event) => patch({ delayMs: delayFromText(event.target.value) })} />
      </Field>
      <div className="grid grid-cols-1 gap-3 @md:grid-cols-2 sm:grid-cols-2">
        <Field label="Include tags">
          <TagInput placeholder="smoke, regression" tags={config.includeTags} onChange={(includeTags) => patch({ includeTags })} />
        </Field>
        <Field label="Exclude tags">
          <TagInput placeholder="slow" tags={config.excludeTags} onChange={(excludeTags) => patch({ excludeTags })} />
        </Field>
      </div>
      <div className="flex flex-col gap-1 text-sm">
        <Label>Data file (CSV / JSON)</Label>
        <div className="flex items-center gap-2">
          <Button size="sm" variant="outline" onClick={() => void pick()}>
            <FileText className="size-4" />
            {config.dataFileName ?? "Select file"}
          </Button>
          {config.dataFileName !== undefined && (
            <Button size="sm" variant="ghost" onClick={() => patch({ dataFileName: undefined, dataRows: undefined })}>
              Clear
            </Button>
          )}
        </div>
        {dataError !== null && (
          <p className="text-xs text-destructive" role="alert" data-data-error="">
            {dataError}
          </p>
        )}
        {config.dataRows !== undefined && (
          <p className="text-xs text-muted-foreground" data-data-rows="">
            {rows} row{rows === 1 ? "" : "s"} loaded into <code>iterationData</code>
          </p>
        )}
      </div>
      <Field label="Iterations">
        <Input type="number" min={1} value={config.iterations} onChange={(event) => patch({ iterations: iterationsFromText(event.target.value) })} />
      </Field>
      <RunnerOptionSwitch label="Run in parallel" hint="Ignores delay and setNextRequest" checked={config.parallel} onCheckedChange={(parallel) => patch({ parallel })} />
      {config.parallel && (
        <Field label="Concurrency">
          <Input type="number" min={1} max={20} value={config.concurrency} onChange={(event) => patch({ concurrency: concurrencyFromText(event.target.value) })} />
        </Field>
      )}
      <RunnerOptionSwitch label="Stop on failure" checked={config.stopOnFailure} onCheckedChange={(stopOnFailure) => patch({ stopOnFailure })} />
      <RunnerOptionSwitch
        label="Fail on HTTP ≥ 400"
        hint="Off = assertion-driven (Postman-style)"
        checked={config.failOnHttpError}
        onCheckedChange={(failOnHttpError) => patch({ failOnHttpError })}
      />
      <RunnerOptionSwitch label="Save responses" checked={config.saveResponses} onCheckedChange={(saveResponses) => patch({ saveResponses })} />
      <div className="flex flex-col gap-2 border-t border-border pt-3">
        <Button className="w-full" disabled={selectedCount === 0 || running} onClick={onRun} data-settings-run="">
          <Play className="size-4" />
          Run {requestCount(selectedCount)}
        </Button>
        <Button variant="ghost" onClick={() => dispatch(resetRunnerConfig())}>
          Reset settings
        </Button>
      </div>
    </div>
  );
}

/**
 * Stores a new request in a folder, in the database or the bound project
 * folder; the layout hands it in, since the project folders' writer stands above the runner.
 */
export type SaveNewRequest = (request: RequestDraft, collectionId: string | null) => Promise<RequestRecord>;

function SelectionPane({ config, saveRequest }: { config: RunnerConfig; saveRequest: SaveNewRequest }) {
  const dispatch = useAppDispatch();
  const queue = useAppSelector((state) => state.runner.queue);
  const selectedIds = useAppSelector((state) => state.runner.selectedRequestIds);
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  const [creating, setCreating] = useState(false);
  const ids = queue.map((item) => item.requestId);

  const move = (requestId: string, offset: -1 | 1) => {
    const index = ids.indexOf(requestId);
    const target = index + offset;
    if (index < 0 || target < 0 || target >= ids.length) return;
    const next = [...ids];
    next.splice(index, 1);
    next.splice(target, 0, requestId);
    dispatch(reorderSelectedQueue(next));
  };
  const drop = (draggedId: string, targetId: string) => {
    const next = moveQueueEntry(ids, draggedId, targetId);
    if (next) dispatch(reorderSelectedQueue(next));
  };
  const refresh = () => dispatch(refreshRunnerQueue(buildRunnerQueue(config.collectionId, config.folderId, folders, requests)));
  const addRequest = async () => {
    if (creating) return;
    setCreating(true);
    try {
      const target = config.folderId ?? config.collectionId;
      const draft = { ...createRequestDraft("New Request"), collectionId: target };
      const saved = await saveRequest(draft, target);
      await dispatch(openRequest({ savedRequest: saved, forceNew: true })).unwrap();
    } catch (error) {
      console.error("[korvane] runner add request failed", error);
    } finally {
      setCreating(false);
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-runner-selection="">
      <div className="flex items-center gap-2 border-b border-border px-3 py-2 text-sm">
        <span data-selected-count="">
          {selectedIds.length} of {queue.length} selected
        </span>
        <button type="button" className="text-primary hover:underline" onClick={() => dispatch(selectAllRequests())}>
          Select all
        </button>
        <button type="button" className="text-primary hover:underline" onClick={() => dispatch(deselectAllRequests())}>
          Deselect
        </button>
        <div className="ml-auto flex gap-1">
          <Button size="sm" variant="ghost" onClick={refresh}>
            <RefreshCw className="size-4" />
            Refresh
          </Button>
          <Button size="sm" variant="ghost" disabled={creating} onClick={() => void addRequest()}>
            <Plus className="size-4" />
            Add request
          </Button>
        </div>
      </div>
      {queue.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center">
          <p className="font-medium">No requests yet</p>
          <p className="text-sm text-muted-foreground">This collection is empty. Add a request here, then come back to run it.</p>
          <Button size="sm" onClick={() => void addRequest()}>
            {creating ? "Creating…" : "Add request"}
          </Button>
        </div>
      ) : (
        <RunnerQueueList queue={queue} selectedIds={selectedIds} onMove={move} onToggle={(id) => dispatch(toggleRequestSelected(id))} onDrop={drop} />
      )}
    </div>
  );
}

/** The Setup page: the run's settings beside the queue to arrange and select. */
export function RunnerSetup({ config, running, onRun, saveRequest }: { config: RunnerConfig; running: boolean; onRun(): void; saveRequest: SaveNewRequest }) {
  const queueSize = useAppSelector((state) => state.runner.queue.length);
  const selectedCount = useAppSelector((state) => state.runner.selectedRequestIds.length);
  return (
    <PersistedPanelGroup id="korvane-runner-v2" orientation="horizontal" panelIds={["config", "selection"]}>
      <Panel id="config" defaultSize="36" minSize="28" className="border-r border-border">
        <SettingsPane config={config} queueSize={queueSize} selectedCount={selectedCount} running={running} onRun={onRun} />
      </Panel>
      <PanelHandle orientation="horizontal" />
      <Panel id="selection" minSize="40">
        <SelectionPane config={config} saveRequest={saveRequest} />
      </Panel>
    </PersistedPanelGroup>
  );
}
