import { Sparkles } from "lucide-react";
import { lazy, Suspense, useRef } from "react";
import { Button } from "../../foundation/kit";
import { bodyTypeOptions, type BodyType, type RequestDraft } from "../../foundation/model";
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
  draft: RequestDraft;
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


export function BodySection({ tabId, draft, editorTheme, apply, onBodyTypeChange, onBeautify, onMinify, onSave }: BodySectionProps) {
  const { enhanceOnMount } = useEditorVariableSupport(draft.collectionId);
  // The editor's own commands are bound once; they read the latest handlers from here.
  const latest = useRef({ onBeautify, onSave });
  latest.current = { onBeautify, onSave };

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
    <div className="flex h-full min-h-0 flex-col gap-2" data-body-section>
      <QueryMethodPanel draft={draft} onApply={apply} />
      <div className="flex flex-wrap items-center gap-2">
        <NativeSelect aria-label="Body type" value={draft.bodyType} options={BODY_TYPE_CHOICES} onChange={onBodyTypeChange} className="w-52" />
        {draft.bodyType === "json" && (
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
      {draft.bodyType === "form-data" && (
        <div className="min-h-[200px] overflow-auto rounded-md border border-border">
          <FormDataEditor items={draft.formDataFields ?? []} onChange={(formDataFields) => apply({ formDataFields })} collectionId={draft.collectionId} />
        </div>
      )}
      {draft.bodyType === "graphql" && (
        <div className="h-full min-h-[200px]" data-graphql-body>
          <Suspense fallback={null}>
            <GraphqlEditor tabId={tabId} draft={draft} theme={editorTheme} onChange={apply} />
          </Suspense>
        </div>
      )}
      {draft.bodyType !== "none" && draft.bodyType !== "form-data" && draft.bodyType !== "graphql" && draft.bodyType !== "binary" && (
        <div className="min-h-[200px] flex-1 overflow-hidden rounded-md border border-border">
          <CodeEditor
            value={draft.body ?? ""}
            onChange={(body) => apply({ body: body ?? "" })}
            language={bodyLanguage(draft.bodyType)}
            theme={editorTheme}
            formatOnPaste={draft.bodyType === "json"}
            onSave={() => latest.current.onSave()}
            setup={setup}
            label="Request body"
          />
        </div>
      )}
    </div>
  );
}
