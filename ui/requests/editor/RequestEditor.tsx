import { lazy, Suspense, useEffect, useState, type KeyboardEvent } from "react";
import { Button, cn } from "../../foundation/kit";
import { createGraphqlBody, emptyScripts, graphqlBodyToText, type BodyType, type RequestDraft } from "../../foundation/model";
import { clearDiskChangedTab, refreshFromDisk } from "../../foundation/projectSync";
import { setApiTestingOpen, updateTab, useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import { saveActiveTab } from "../../foundation/collections";
import { getMethodAdvisories, MethodAdvisoriesPanel, MethodDocsView, suggestQueryMethod } from "../queryMethod";
import { patchApiTestingConfig } from "../loadtest";
import { loadTestRequestSnapshot } from "../scriptRunner";
import { applyDraftChanges } from "./applyDraftChanges";
import { AuthEditor } from "./AuthEditor";
import { BodySection } from "./BodySection";
import { beautifyChanges, bodyTypeChanges, minifyChanges, paramsChanges, urlChanges } from "./draftEdits";
import { KeyValueEditor } from "./KeyValueEditor";
import { RequestBar } from "./RequestBar";
import { ScriptsEditor } from "./ScriptsEditor";
import { useEditorTheme } from "./useEditorTheme";

// The snippet dialog brings the code editor along; it loads when first opened.
const CodeSnippetDialog = lazy(() => import("../snippets/views").then((module) => ({ default: module.CodeSnippetDialog })));

export const EDITOR_SECTIONS = ["Params", "Headers", "Body", "Authorization", "Scripts", "Docs"] as const;
export type EditorSection = (typeof EDITOR_SECTIONS)[number];

// The send pipeline stays out of the boot script; it is fetched once the
// editor is on screen, so the first Send does not wait for it.
const loadSendPipeline = () => import("../send");
const SEND_PRELOAD_DELAY_MS = 500;

function preloadSendPipeline() {
  const timer = setTimeout(() => void loadSendPipeline().catch(() => {}), SEND_PRELOAD_DELAY_MS);
  return () => clearTimeout(timer);
}

export function RequestEditor({ tabId }: { tabId: string }) {
  const draft = useAppSelector((state) => state.request.drafts[tabId]);
  const loading = useAppSelector((state) => state.response.loading[tabId] === true);
  const diskChanged = useAppSelector((state) => state.filesystemSync.diskChangedTabIds.includes(tabId));
  const dispatch = useAppDispatch();
  const editorTheme = useEditorTheme();
  const [section, setSection] = useState<EditorSection>("Params");
  const [snippetOpen, setSnippetOpen] = useState(false);
  const [snippetLoaded, setSnippetLoaded] = useState(false);
  useEffect(preloadSendPipeline, []);

  if (!draft) return null;

  const apply = (changes: Partial<RequestDraft>) => applyDraftChanges(dispatch, tabId, changes);
  const applyIf = (changes: Partial<RequestDraft> | null) => {
    if (changes) apply(changes);
  };
  const send = () =>
    void loadSendPipeline().then(
      ({ sendRequest }) => dispatch(sendRequest(tabId)),
      (error: unknown) => console.error("[korvane] the send pipeline could not load:", error),
    );
  const save = () => void dispatch(saveActiveTab(tabId)).then(warnOnFailure);
  const openSnippet = () => {
    setSnippetLoaded(true);
    setSnippetOpen(true);
  };
  const openApiTesting = () => {
    const body = draft.bodyType === "graphql" ? graphqlBodyToText(draft.graphql ?? createGraphqlBody()) : draft.body;
    const snapshot = loadTestRequestSnapshot({
      method: draft.method,
      url: draft.url,
      headers: draft.headers,
      params: draft.params,
      bodyType: draft.bodyType,
      body,
      authType: draft.auth.type,
      auth: structuredClone(draft.auth),
    });
    dispatch(patchApiTestingConfig(snapshot));
    dispatch(setApiTestingOpen(true));
  };
  // The tab counts as clean, so the reload takes its file (or closes it when the file is gone).
  const reloadFromDisk = () => {
    dispatch(updateTab({ id: tabId, changes: { unsaved: false } }));
    void dispatch(refreshFromDisk()).then(warnOnFailure);
    dispatch(clearDiskChangedTab(tabId));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if ((event.ctrlKey || event.metaKey) && event.key === "Enter" && !loading) {
      event.preventDefault();
      send();
    }
  };

  const scripts = draft.scripts ?? { ...emptyScripts };
  const hasScripts = scripts.preRequest !== "" || scripts.postResponse !== "" || scripts.tests !== "";
  const showAdvisories = getMethodAdvisories(draft).length > 0 || suggestQueryMethod(draft) !== null;

  return (
    <div className="@container flex h-full min-h-0 flex-col gap-2 overflow-hidden p-3" data-request-editor={tabId} onKeyDown={onKeyDown}>
      {diskChanged && (
        <div className="flex items-center gap-2 rounded-md border border-amber-500/40 bg-amber-500/10 px-2 py-1 text-xs text-amber-700 dark:text-amber-400">
          <span className="flex-1">Disk changed while you have unsaved edits — your draft was kept.</span>
          <Button variant="link" size="sm" className="h-6 px-1 text-xs" onClick={reloadFromDisk}>
            Reload from disk
          </Button>
        </div>
      )}
      <RequestBar
        method={draft.method}
        url={draft.url}
        collectionId={draft.collectionId}
        loading={loading}
        onMethodChange={(method) => apply({ method })}
        onUrlChange={(url) => apply(urlChanges(draft, url))}
        onSend={send}
        onSave={save}
        onGenerateCode={openSnippet}
        onApiTesting={openApiTesting}
      />
      {snippetLoaded && (
        <Suspense fallback={null}>
          <CodeSnippetDialog open={snippetOpen} onOpenChange={setSnippetOpen} draft={draft} />
        </Suspense>
      )}
      {showAdvisories && <MethodAdvisoriesPanel draft={draft} onApplySuggestion={apply} />}
      {/* Scrolls sideways when the editor is too narrow for every section's name;
          the bottom line is a shadow so that the active tab's underline, inside
          the scrolled box, still covers it. */}
      <div className="flex shrink-0 items-center gap-1 overflow-x-auto overflow-y-hidden shadow-[inset_0_-1px_0_var(--color-border)]" role="tablist" aria-label="Request sections">
        {EDITOR_SECTIONS.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={section === name}
            onClick={() => setSection(name)}
            className={cn(
              "shrink-0 whitespace-nowrap border-b-2 px-2.5 py-1.5 text-xs",
              section === name ? "border-primary text-foreground" : "border-transparent text-muted-foreground hover:text-foreground",
            )}
          >
            {name}
            {name === "Scripts" && hasScripts && <span className="ml-0.5 text-amber-500">*</span>}
          </button>
        ))}
      </div>
      <div className="min-h-0 flex-1 overflow-auto" role="tabpanel" aria-label={section}>
        {section === "Params" && (
          <KeyValueEditor items={draft.params} onChange={(params) => apply(paramsChanges(draft, params))} keyPlaceholder="Parameter" collectionId={draft.collectionId} />
        )}
        {section === "Headers" && (
          <KeyValueEditor items={draft.headers} onChange={(headers) => apply({ headers })} keyPlaceholder="Header" collectionId={draft.collectionId} />
        )}
        {section === "Body" && (
          <BodySection
            tabId={tabId}
            draft={draft}
            editorTheme={editorTheme}
            apply={apply}
            onBodyTypeChange={(bodyType: BodyType) => applyIf(bodyTypeChanges(draft, bodyType))}
            onBeautify={() => applyIf(beautifyChanges(draft))}
            onMinify={() => applyIf(minifyChanges(draft))}
            onSave={save}
          />
        )}
        {section === "Authorization" && <AuthEditor auth={draft.auth} onChange={(auth) => apply({ auth })} collectionId={draft.collectionId} />}
        {section === "Scripts" && (
          <ScriptsEditor scripts={scripts} onChange={(next) => apply({ scripts: next })} editorTheme={editorTheme} onSave={save} collectionId={draft.collectionId} />
        )}
        {section === "Docs" && <MethodDocsView method={draft.method} />}
      </div>
    </div>
  );
}
