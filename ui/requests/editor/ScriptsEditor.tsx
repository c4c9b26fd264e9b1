import { useEffect, useRef, useState, type RefObject } from "react";
import { cn } from "../../foundation/kit";
import type { ScriptSet } from "../../foundation/model";
import { SCRIPT_TABS, SCRIPT_TEMPLATES, configureScriptLanguage, opensApiSuggestions, templateTarget, templatesForTab } from "../../scripting";
import { CodeEditor } from "./CodeEditor";
import { NativeSelect } from "./NativeSelect";
import { useEditorVariableSupport, type EditorSetup } from "./useEditorVariableSupport";

export interface ScriptEditorProps {
  value: string;
  onChange: (value: string) => void;
  editorTheme: string;
  readOnly?: boolean;
  onSave?: () => void;
  collectionId?: string;
  label?: string;
  /** Each script keeps a model of its own under this path. */
  modelPath?: string;
}

const SCRIPT_EDITOR_OPTIONS = {
  lineHeight: 20,
  bracketPairColorization: { enabled: true },
  acceptSuggestionOnCommitCharacter: true,
  snippetSuggestions: "inline",
  tabCompletion: "on",
  quickSuggestions: { other: true, comments: false, strings: true },
  suggest: { showWords: false, preview: true, snippetsPreventQuickSuggestions: false },
  parameterHints: { enabled: true },
  folding: true,
  formatOnType: true,
  formatOnPaste: true,
} as const;

// Typing a dot after one of the API's names opens its members at once.
const suggestApiMembers: EditorSetup = (editor) => {
  editor.onDidChangeModelContent(() => {
    const position = editor.getPosition();
    const model = editor.getModel();
    if (!position || !model) return;
    const before = model.getLineContent(position.lineNumber).slice(0, position.column - 1);
    if (opensApiSuggestions(before)) editor.trigger("script-api", "editor.action.triggerSuggest", {});
  });
};

/** A code editor for one script, checked against the script API; Ctrl/Cmd+S inside it runs the save handler. */
export function ScriptEditor({ value, onChange, editorTheme, readOnly, onSave, collectionId, label, modelPath = "korvane-script.js" }: ScriptEditorProps) {
  const { enhanceOnMount } = useEditorVariableSupport(collectionId);
  const box = useRef<HTMLDivElement>(null);
  const height = useContainerHeight(box, 320);
  return (
    <div ref={box} className="h-full min-h-[280px] w-full" data-script-editor>
      <CodeEditor
        value={value}
        onChange={onChange}
        language="javascript"
        theme={editorTheme}
        readOnly={readOnly}
        onSave={onSave}
        label={label}
        path={modelPath}
        options={SCRIPT_EDITOR_OPTIONS}
        setup={enhanceOnMount(["javascript", "typescript"], (editor, monaco) => {
          configureScriptLanguage(monaco);
          suggestApiMembers(editor, monaco);
          requestAnimationFrame(() => editor.layout());
        })}
        style={{ height }}
      />
    </div>
  );
}

/** The box's height in whole pixels as it changes; `initial` until it has been laid out with a height. */
function useContainerHeight(box: RefObject<HTMLDivElement | null>, initial: number): number {
  const [height, setHeight] = useState(initial);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const next = Math.floor(entry.contentRect.height);
      if (next > 0) setHeight(next);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [box]);
  return height;
}

export interface ScriptsEditorProps {
  scripts: ScriptSet;
  onChange: (scripts: ScriptSet) => void;
  editorTheme: string;
  onSave?: () => void;
  collectionId?: string;
}

export function ScriptsEditor({ scripts, onChange, editorTheme, onSave, collectionId }: ScriptsEditorProps) {
  const [active, setActive] = useState<keyof ScriptSet>("preRequest");
  const insertTemplate = (id: string) => {
    const template = SCRIPT_TEMPLATES.find((candidate) => candidate.id === id);
    if (!template) return;
    const target = templateTarget(template, active);
    onChange({ ...scripts, [target]: template.code });
    setActive(target);
  };
  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-scripts-editor>
      <div className="flex flex-wrap items-center gap-1" role="tablist" aria-label="Scripts">
        {SCRIPT_TABS.map((tab) => (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={active === tab.key}
            onClick={() => setActive(tab.key)}
            className={cn(
              "rounded px-2 py-1 text-xs",
              active === tab.key ? "bg-accent text-accent-foreground" : "text-muted-foreground hover:text-foreground",
            )}
          >
            {tab.label}
            {scripts[tab.key].trim() !== "" && <span className="ml-0.5 text-amber-500">*</span>}
          </button>
        ))}
        <div className="ml-auto">
          <NativeSelect
            aria-label="Insert template"
            value=""
            options={[
              { value: "", label: "Insert template", disabled: true },
              ...templatesForTab(active).map((template) => ({ value: template.id, label: template.name, title: template.description })),
            ]}
            onChange={insertTemplate}
          />
        </div>
      </div>
      <div className="min-h-[280px] flex-1 overflow-hidden rounded-md border border-border">
        <ScriptEditor
          // One editor per script, so each keeps its own model and undo history.
          key={active}
          value={scripts[active]}
          onChange={(value) => onChange({ ...scripts, [active]: value })}
          editorTheme={editorTheme}
          onSave={onSave}
          collectionId={collectionId}
          label={SCRIPT_TABS.find((tab) => tab.key === active)?.label}
          modelPath={`korvane-${active}.js`}
        />
      </div>
    </div>
  );
}
