import { Sparkles } from "lucide-react";
import { lazy, memo, Suspense, useCallback, useRef } from "react";
import { Button } from "../../foundation/kit";
import { bodyTypeOptions, type BodyType, type RequestDraft } from "../../foundation/model";
import { useAppSelector } from "../../foundation/store";
import { QueryMethodPanel } from "../queryMethod";
import { CodeEditor } from "./CodeEditor";
import { FormDataEditor } from "./FormDataEditor";
import { NativeSelect } from "./NativeSelect";
import { useEditorVariableSupport, type CodeEditorInstance } from "./useEditorVariableSupport";

// The GraphQL editor brings the GraphQL library with it; it loads when a
// GraphQL body is first shown, not with the first screen.
const GraphqlEditor = lazy(() => import("../graphqlEditor").then((module) => ({ default: module.GraphqlEditor })));

export interface BodySectionProps {
  tabId: string;
  editorTheme: string;
  apply: (changes: Partial<RequestDraft>) => void;
  onBodyTypeChange: (bodyType: BodyType) => void;
  onBeautify: () => void;
  onMinify: () => void;
  onSave: () => void;
}

const BODY_TYPE_CHOICES = bodyTypeOptions.map((option) =>
  option.value === "binary" ? { ...option, label: `${option.label} (Phase 2)`, disabled: true } : option,
);

function bodyLanguage(bodyType: BodyType): string {
  if (bodyType === "json") return "json";
  if (bodyType === "xml" || bodyType === "html") return "xml";
  return "plaintext";
}

function editsAsText(bodyType: BodyType): boolean {
  return bodyType !== "none" && bodyType !== "form-data" && bodyType !== "graphql" && bodyType !== "binary";
}

/*
 * Each part reads only the fields of the draft it shows, so a key typed into
 * the body's code editor renders that editor alone, not the section around it.
 */
export function BodySection({ tabId, editorTheme, apply, onBodyTypeChange, onBeautify, onMinify, onSave }: BodySectionProps) {
  const bodyType = useAppSelector((state) => state.request.drafts[tabId]?.bodyType);
  const collectionId = useAppSelector((state) => state.request.drafts[tabId]?.collectionId);
  if (bodyType === undefined) return null;
  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-body-section>
      <QueryTemplates tabId={tabId} apply={apply} />
      <div className="flex flex-wrap items-center gap-2">
        <NativeSelect aria-label="Body type" value={bodyType} options={BODY_TYPE_CHOICES} onChange={onBodyTypeChange} className="w-52" />
        {bodyType === "json" && (
          <>
            <Button variant="outline" size="sm" className="h-7 text-xs" title="Format JSON (Shift+Alt+F)" onClick={onBeautify}>
              <Sparkles className="size-3.5" aria-hidden />
              Beautify
              <kbd className="ml-1 hidden text-[10px] text-muted-foreground xl:inline">⇧⌥F</kbd>
            </Button>
            <Button variant="outline" size="sm" className="h-7 text-xs" title="Minify JSON" onClick={onMinify}>
              Minify
            </Button>
          </>
        )}
      </div>
      {bodyType === "form-data" && <FormDataBody tabId={tabId} collectionId={collectionId} apply={apply} />}
      {bodyType === "graphql" && <GraphqlBody tabId={tabId} editorTheme={editorTheme} apply={apply} />}
      {editsAsText(bodyType) && (
        <div className="min-h-[200px] flex-1 overflow-hidden rounded-md border border-border">
          <BodyCodeEditor tabId={tabId} bodyType={bodyType} collectionId={collectionId} editorTheme={editorTheme} apply={apply} onBeautify={onBeautify} onSave={onSave} />
        </div>
      )}
    </div>
  );
}

/** The QUERY templates need the draft, which they follow only while the method is QUERY. */
function QueryTemplates({ tabId, apply }: { tabId: string; apply: BodySectionProps["apply"] }) {
  const draft = useAppSelector((state) => {
    const current = state.request.drafts[tabId];
    return current?.method === "QUERY" ? current : null;
  });
  return draft ? <QueryMethodPanel draft={draft} onApply={apply} /> : null;
}

function FormDataBody({ tabId, collectionId, apply }: { tabId: string; collectionId: string | undefined; apply: BodySectionProps["apply"] }) {
  const fields = useAppSelector((state) => state.request.drafts[tabId]?.formDataFields);
  return (
    <div className="min-h-[200px] overflow-auto rounded-md border border-border">
      <FormDataEditor items={fields ?? []} onChange={(formDataFields) => apply({ formDataFields })} collectionId={collectionId} />
    </div>
  );
}

function GraphqlBody({ tabId, editorTheme, apply }: { tabId: string; editorTheme: string; apply: BodySectionProps["apply"] }) {
  const draft = useAppSelector((state) => state.request.drafts[tabId]);
  if (!draft) return null;
  return (
    <div className="h-full min-h-[200px]" data-graphql-body>
      <Suspense fallback={null}>
        <GraphqlEditor tabId={tabId} draft={draft} theme={editorTheme} onChange={apply} />
      </Suspense>
    </div>
  );
}

interface BodyCodeEditorProps {
  tabId: string;
  bodyType: BodyType;
  collectionId: string | undefined;
  editorTheme: string;
  apply: BodySectionProps["apply"];
  onBeautify: () => void;
  onSave: () => void;
}

const BodyCodeEditor = memo(function BodyCodeEditor({ tabId, bodyType, collectionId, editorTheme, apply, onBeautify, onSave }: BodyCodeEditorProps) {
  const body = useAppSelector((state) => state.request.drafts[tabId]?.body ?? "");
  const { enhanceOnMount } = useEditorVariableSupport(collectionId);
  // The editor's own commands are bound once; they read the latest handlers from here.
  const latest = useRef({ onBeautify, onSave });
  latest.current = { onBeautify, onSave };
  const onChange = useCallback((text: string | undefined) => apply({ body: text ?? "" }), [apply]);
  const save = useCallback(() => latest.current.onSave(), []);

  const setup = enhanceOnMount(["json", "xml", "plaintext"], (editor, monaco) => {
    // Created as a standalone editor, which takes actions of its own.
    (editor as CodeEditorInstance).addAction({
      id: "korvane.formatJsonBody",
      label: "Format JSON",
      keybindings: [monaco.KeyMod.Shift | monaco.KeyMod.Alt | monaco.KeyCode.KeyF],
      contextMenuGroupId: "1_modification",
      run: () => latest.current.onBeautify(),
    });
  });

  return (
    <CodeEditor
      value={body}
      onChange={onChange}
      language={bodyLanguage(bodyType)}
      theme={editorTheme}
      formatOnPaste={bodyType === "json"}
      onSave={save}
      setup={setup}
      label="Request body"
    />
  );
});
