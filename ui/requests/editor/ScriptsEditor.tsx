import { useState } from "react";
import { cn } from "../../foundation/kit";
import type { ScriptSet } from "../../foundation/model";
import { CodeEditor } from "./CodeEditor";
import { NativeSelect } from "./NativeSelect";
import { useEditorVariableSupport } from "./useEditorVariableSupport";

export interface ScriptEditorProps {
  value: string;
  onChange: (value: string) => void;
  editorTheme: string;
  readOnly?: boolean;
  onSave?: () => void;
  collectionId?: string;
  label?: string;
}

/** A code editor for one script; Ctrl/Cmd+S inside it runs the save handler. */
export function ScriptEditor({ value, onChange, editorTheme, readOnly, onSave, collectionId, label }: ScriptEditorProps) {
  const { enhanceOnMount } = useEditorVariableSupport(collectionId);
  return (
    <CodeEditor
      value={value}
      onChange={onChange}
      language="javascript"
      theme={editorTheme}
      readOnly={readOnly}
      onSave={onSave}
      label={label}
      setup={enhanceOnMount(["javascript", "typescript"])}
    />
  );
}

const SCRIPT_TABS: ReadonlyArray<{ key: keyof ScriptSet; label: string }> = [
  { key: "preRequest", label: "Pre-request" },
  { key: "postResponse", label: "Post-response" },
  { key: "tests", label: "Tests" },
];

/** Script snippets offered for insertion; none are shipped yet. */
export const SCRIPT_TEMPLATES: ReadonlyArray<{ id: string; label: string; code: string }> = [];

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
    const current = scripts[active];
    onChange({ ...scripts, [active]: current === "" ? template.code : `${current}\n${template.code}` });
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
            {scripts[tab.key] !== "" && <span className="ml-0.5 text-amber-500">*</span>}
          </button>
        ))}
        <div className="ml-auto">
          <NativeSelect
            aria-label="Insert template"
            value=""
            options={[{ value: "", label: "Insert template", disabled: true }, ...SCRIPT_TEMPLATES.map((template) => ({ value: template.id, label: template.label }))]}
            onChange={insertTemplate}
          />
        </div>
      </div>
      <div className="min-h-[200px] flex-1 overflow-hidden rounded-md border border-border">
        <ScriptEditor
          // One editor per script, so each keeps its own undo history.
          key={active}
          value={scripts[active]}
          onChange={(value) => onChange({ ...scripts, [active]: value })}
          editorTheme={editorTheme}
          onSave={onSave}
          collectionId={collectionId}
          label={SCRIPT_TABS.find((tab) => tab.key === active)?.label}
        />
      </div>
    </div>
  );
}
