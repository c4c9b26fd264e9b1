import { lazy, memo, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "react-redux";
import { Button, cn } from "../../foundation/kit";
import { createGraphqlBody, emptyScripts, graphqlBodyToText, type BodyType, type KeyValueEntry, type RequestAuth, type RequestDraft, type ScriptSet } from "../../foundation/model";
import { overwriteWithDraftAsked, reloadTabFromDiskAsked, saveTabAsked, setApiTestingOpen, useAppDispatch, useAppSelector, type RootState } from "../../foundation/store";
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

/*
 * Each part of the editor reads only the fields of the draft it shows, and the
 * handlers read the draft when they run, so a key typed in one field renders
 * that field and what depends on its value, not the whole editor.
 */

/** The editor's handlers: the same functions for as long as it shows the same tab. */
function useDraftActions(tabId: string) {
  const dispatch = useAppDispatch();
  const store = useStore<RootState>();
  return useMemo(() => makeActions(tabId, dispatch, () => store.getState().request.drafts[tabId]), [tabId, dispatch, store]);
}

function makeActions(tabId: string, dispatch: ReturnType<typeof useAppDispatch>, current: () => RequestDraft | undefined) {
  const apply = (changes: Partial<RequestDraft>) => applyDraftChanges(dispatch, tabId, changes);
  const applyWith = (edit: (draft: RequestDraft) => Partial<RequestDraft> | null) => {
    const draft = current();
    const changes = draft ? edit(draft) : null;
    if (changes) apply(changes);
  };
  return {
    apply,
    setMethod: (method: string) => apply({ method }),
    setUrl: (url: string) => applyWith((draft) => urlChanges(draft, url)),
    setParams: (params: KeyValueEntry[]) => applyWith((draft) => paramsChanges(draft, params)),
    setHeaders: (headers: KeyValueEntry[]) => apply({ headers }),
    setAuth: (auth: RequestAuth) => apply({ auth }),
    setScripts: (scripts: ScriptSet) => apply({ scripts }),
    setBodyType: (bodyType: BodyType) => applyWith((draft) => bodyTypeChanges(draft, bodyType)),
    beautify: () => applyWith(beautifyChanges),
    minify: () => applyWith(minifyChanges),
    send: () =>
      void loadSendPipeline().then(
        ({ sendRequest }) => dispatch(sendRequest(tabId)),
        (error: unknown) => console.error("[korvane] the send pipeline could not load:", error),
      ),
    save: () => void dispatch(saveTabAsked(tabId)),
    openApiTesting: () => {
      const draft = current();
      if (!draft) return;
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
    },
    // The user's choice to keep what is on disk: the tab takes its file (or closes when the file is gone).
    reloadFromDisk: () => void dispatch(reloadTabFromDiskAsked(tabId)),
    // The user's choice to keep the draft: it is written over the file as it is now.
    overwriteDiskFile: () => void dispatch(overwriteWithDraftAsked(tabId)),
  };
}

type DraftActions = ReturnType<typeof makeActions>;

function DiskChangedNotice({ tabId, actions }: { tabId: string; actions: DraftActions }) {
  const diskChanged = useAppSelector((state) => state.filesystemSync.diskChangedTabIds.includes(tabId));
  if (!diskChanged) return null;
  return (
    <div className="flex items-center gap-2 rounded-md border border-amber-500/40 bg-amber-500/10 px-2 py-1 text-xs text-amber-700 dark:text-amber-400">
      <span className="flex-1">Disk changed while you have unsaved edits — your draft was kept.</span>
      <Button variant="link" size="sm" className="h-6 px-1 text-xs" onClick={actions.reloadFromDisk}>
        Reload from disk
      </Button>
      <Button variant="link" size="sm" className="h-6 px-1 text-xs" onClick={actions.overwriteDiskFile}>
        Overwrite
      </Button>
    </div>
  );
}

function EditorRequestBar({ tabId, actions, onGenerateCode }: { tabId: string; actions: DraftActions; onGenerateCode: () => void }) {
  const method = useAppSelector((state) => state.request.drafts[tabId]?.method ?? "");
  const collectionId = useAppSelector((state) => state.request.drafts[tabId]?.collectionId);
  const loading = useAppSelector((state) => state.response.loading[tabId] === true);
  return (
    <RequestBar
      method={method}
      tabId={tabId}
      collectionId={collectionId}
      loading={loading}
      onMethodChange={actions.setMethod}
      onUrlChange={actions.setUrl}
      onSend={actions.send}
      onSave={actions.save}
      onGenerateCode={onGenerateCode}
      onApiTesting={actions.openApiTesting}
    />
  );
}

/** The dialog follows the draft only while it is open; closed, it keeps the draft it last showed. */
function SnippetDialogForTab({ tabId, open, onOpenChange }: { tabId: string; open: boolean; onOpenChange: (open: boolean) => void }) {
  const shown = useRef<RequestDraft | undefined>(undefined);
  const draft = useAppSelector((state) => (open || !shown.current ? state.request.drafts[tabId] : shown.current));
  shown.current = draft;
  if (!draft) return null;
  return (
    <Suspense fallback={null}>
      <CodeSnippetDialog open={open} onOpenChange={onOpenChange} draft={draft} />
    </Suspense>
  );
}

// What the strip shows for a draft, asked per store change; a draft's answer is kept until the draft changes.
const advisoriesShown = new WeakMap<RequestDraft, string>();
function advisoriesShownFor(draft: RequestDraft): string {
  let shown = advisoriesShown.get(draft);
  if (shown === undefined) {
    const advisories = getMethodAdvisories(draft);
    const suggestion = suggestQueryMethod(draft);
    shown = advisories.length === 0 && suggestion === null ? "" : JSON.stringify([advisories, suggestion]);
    advisoriesShown.set(draft, shown);
  }
  return shown;
}

// Besides what it shows, the strip's "Set Content-Type" edits the headers of the draft it was drawn from.
function sameStrip(a: RequestDraft | undefined, b: RequestDraft | undefined): boolean {
  return a === b || (a !== undefined && b !== undefined && a.headers === b.headers && advisoriesShownFor(a) === advisoriesShownFor(b));
}

/** Drawn again only when what it shows changes, not on every key typed into the body. */
function AdvisoriesForTab({ tabId, actions }: { tabId: string; actions: DraftActions }) {
  const draft = useAppSelector((state) => state.request.drafts[tabId], sameStrip);
  return draft && advisoriesShownFor(draft) !== "" ? <MethodAdvisoriesPanel draft={draft} onApplySuggestion={actions.apply} /> : null;
}

const NO_SCRIPTS: ScriptSet = { ...emptyScripts };

function SectionTabs({ tabId, section, onSelect }: { tabId: string; section: EditorSection; onSelect: (section: EditorSection) => void }) {
  const hasScripts = useAppSelector((state) => {
    const scripts = state.request.drafts[tabId]?.scripts;
    return scripts !== undefined && (scripts.preRequest !== "" || scripts.postResponse !== "" || scripts.tests !== "");
  });
  return (
    // Scrolls sideways when the editor is too narrow for every section's name;
    // the bottom line is a shadow so that the active tab's underline, inside
    // the scrolled box, still covers it.
    <div className="flex shrink-0 items-center gap-1 overflow-x-auto overflow-y-hidden shadow-[inset_0_-1px_0_var(--color-border)]" role="tablist" aria-label="Request sections">
      {EDITOR_SECTIONS.map((name) => (
        <button
          key={name}
          type="button"
          role="tab"
          aria-selected={section === name}
          onClick={() => onSelect(name)}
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
  );
}

const ParamsSection = memo(function ParamsSection({ tabId, actions }: { tabId: string; actions: DraftActions }) {
  const params = useAppSelector((state) => state.request.drafts[tabId]?.params ?? []);
  const collectionId = useAppSelector((state) => state.request.drafts[tabId]?.collectionId);
  return <KeyValueEditor items={params} onChange={actions.setParams} keyPlaceholder="Parameter" collectionId={collectionId} />;
});

const HeadersSection = memo(function HeadersSection({ tabId, actions }: { tabId: string; actions: DraftActions }) {
  const headers = useAppSelector((state) => state.request.drafts[tabId]?.headers ?? []);
  const collectionId = useAppSelector((state) => state.request.drafts[tabId]?.collectionId);
  return <KeyValueEditor items={headers} onChange={actions.setHeaders} keyPlaceholder="Header" collectionId={collectionId} />;
});

function BodyForTab({ tabId, actions, editorTheme }: { tabId: string; actions: DraftActions; editorTheme: string }) {
  return (
    <BodySection
      tabId={tabId}
      editorTheme={editorTheme}
      apply={actions.apply}
      onBodyTypeChange={actions.setBodyType}
      onBeautify={actions.beautify}
      onMinify={actions.minify}
      onSave={actions.save}
    />
  );
}

const AuthSection = memo(function AuthSection({ tabId, actions }: { tabId: string; actions: DraftActions }) {
  const auth = useAppSelector((state) => state.request.drafts[tabId]?.auth);
  const collectionId = useAppSelector((state) => state.request.drafts[tabId]?.collectionId);
  return auth ? <AuthEditor auth={auth} onChange={actions.setAuth} collectionId={collectionId} /> : null;
});

const ScriptsSection = memo(function ScriptsSection({ tabId, actions, editorTheme }: { tabId: string; actions: DraftActions; editorTheme: string }) {
  const scripts = useAppSelector((state) => state.request.drafts[tabId]?.scripts ?? NO_SCRIPTS);
  const collectionId = useAppSelector((state) => state.request.drafts[tabId]?.collectionId);
  return <ScriptsEditor scripts={scripts} onChange={actions.setScripts} editorTheme={editorTheme} onSave={actions.save} collectionId={collectionId} />;
});

function DocsSection({ tabId }: { tabId: string }) {
  const method = useAppSelector((state) => state.request.drafts[tabId]?.method ?? "");
  return <MethodDocsView method={method} />;
}

export function RequestEditor({ tabId }: { tabId: string }) {
  const hasDraft = useAppSelector((state) => state.request.drafts[tabId] !== undefined);
  const actions = useDraftActions(tabId);
  const editorTheme = useEditorTheme();
  const [section, setSection] = useState<EditorSection>("Params");
  const [snippetOpen, setSnippetOpen] = useState(false);
  const [snippetLoaded, setSnippetLoaded] = useState(false);
  useEffect(preloadSendPipeline, []);
  const openSnippet = useCallback(() => {
    setSnippetLoaded(true);
    setSnippetOpen(true);
  }, []);

  if (!hasDraft) return null;

  return (
    <div className="@container flex h-full min-h-0 flex-col gap-2 overflow-hidden p-3" data-request-editor={tabId}>
      <DiskChangedNotice tabId={tabId} actions={actions} />
      <EditorRequestBar tabId={tabId} actions={actions} onGenerateCode={openSnippet} />
      {snippetLoaded && <SnippetDialogForTab tabId={tabId} open={snippetOpen} onOpenChange={setSnippetOpen} />}
      <AdvisoriesForTab tabId={tabId} actions={actions} />
      <SectionTabs tabId={tabId} section={section} onSelect={setSection} />
      <div className="min-h-0 flex-1 overflow-auto" role="tabpanel" aria-label={section}>
        {section === "Params" && <ParamsSection tabId={tabId} actions={actions} />}
        {section === "Headers" && <HeadersSection tabId={tabId} actions={actions} />}
        {section === "Body" && <BodyForTab tabId={tabId} actions={actions} editorTheme={editorTheme} />}
        {section === "Authorization" && <AuthSection tabId={tabId} actions={actions} />}
        {section === "Scripts" && <ScriptsSection tabId={tabId} actions={actions} editorTheme={editorTheme} />}
        {section === "Docs" && <DocsSection tabId={tabId} />}
      </div>
    </div>
  );
}
