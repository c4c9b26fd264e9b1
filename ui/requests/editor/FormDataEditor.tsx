import { useRef } from "react";
import { FilePlus, Plus, Trash2, X } from "lucide-react";
import { Button, Checkbox } from "../../foundation/kit";
import { createFormDataField, fileBaseName, formFieldFilePaths, type FormDataField } from "../../foundation/model";
import { withChosenFiles, withFieldType, withoutFile, withoutFiles } from "./draftEdits";
import { FieldInput } from "./FieldInput";
import { NativeSelect } from "./NativeSelect";
import { pickFiles } from "./pickFiles";

export interface FormDataEditorProps {
  items: FormDataField[];
  onChange: (items: FormDataField[]) => void;
  collectionId?: string;
  /** Asks for files; the host's file dialog unless a caller supplies another. */
  chooseFiles?: () => Promise<string[]>;
}

export function FormDataEditor({ items, onChange, collectionId, chooseFiles = pickFiles }: FormDataEditorProps) {
  // The rows as last drawn: the file dialog answers after other edits may have landed.
  const latest = useRef(items);
  latest.current = items;
  const replace = (id: string, next: (field: FormDataField) => FormDataField | null) =>
    onChange(
      items.map((field) => {
        if (field.id !== id) return field;
        return next(field) ?? field;
      }),
    );

  const select = async (field: FormDataField, add: boolean) => {
    let chosen: string[];
    try {
      chosen = await chooseFiles();
    } catch (error) {
      console.error("[korvane] the file dialog failed:", error);
      return;
    }
    if (chosen.length === 0) return;
    onChange(latest.current.map((candidate) => (candidate.id === field.id ? withChosenFiles(candidate, chosen, add) ?? candidate : candidate)));
  };

  if (items.length === 0) {
    return (
      <div className="space-y-2 p-3" data-form-data-editor>
        <p className="text-xs text-muted-foreground">No form fields yet. Add a field to build multipart/form-data body.</p>
        <Button variant="outline" size="sm" className="h-7 text-xs" onClick={() => onChange([createFormDataField()])}>
          <Plus className="size-3.5" aria-hidden />
          Add Field
        </Button>
      </div>
    );
  }

  return (
    <div className="space-y-1.5 p-2" data-form-data-editor>
      <div className="grid grid-cols-[1.25rem_minmax(0,1fr)_6rem_minmax(0,1.5fr)_1.75rem] gap-1.5 px-0.5 text-[11px] font-medium text-muted-foreground">
        <span />
        <span>Key</span>
        <span>Type</span>
        <span>Value / File</span>
        <span />
      </div>
      {items.map((field) => {
        const paths = formFieldFilePaths(field);
        return (
          <div key={field.id} className="grid grid-cols-[1.25rem_minmax(0,1fr)_6rem_minmax(0,1.5fr)_1.75rem] items-start gap-1.5" data-form-field={field.id}>
            <Checkbox
              className="mt-1.5"
              checked={field.enabled}
              aria-label="Enable field"
              onCheckedChange={(checked) => replace(field.id, (current) => ({ ...current, enabled: checked === true }))}
            />
            <FieldInput
              size="small"
              value={field.key}
              placeholder="Field name"
              aria-label="Field name"
              collectionId={collectionId}
              onChange={(key) => replace(field.id, (current) => ({ ...current, key }))}
            />
            <NativeSelect
              aria-label="Field type"
              value={field.type}
              options={[
                { value: "text", label: "Text" },
                { value: "file", label: "File" },
              ]}
              onChange={(type) => replace(field.id, (current) => withFieldType(current, type))}
              className="h-7"
            />
            {field.type === "text" ? (
              <FieldInput
                size="small"
                value={field.value}
                placeholder="Value or {{variable}}"
                aria-label="Field value"
                collectionId={collectionId}
                onChange={(value) => replace(field.id, (current) => ({ ...current, value }))}
              />
            ) : (
              <div className="space-y-1">
                {paths.length > 0 && (
                  <ul className="max-h-24 overflow-y-auto rounded border border-border" data-file-list>
                    {paths.map((path) => (
                      <li key={path} className="flex items-center gap-1 px-1.5 py-0.5 text-xs">
                        <span className="min-w-0 flex-1 truncate font-mono" title={path}>
                          {fileBaseName(path)}
                        </span>
                        <button
                          type="button"
                          className="text-muted-foreground hover:text-foreground"
                          title="Remove file"
                          aria-label="Remove file"
                          onClick={() => replace(field.id, (current) => withoutFile(current, path))}
                        >
                          <X className="size-3" aria-hidden />
                        </button>
                      </li>
                    ))}
                  </ul>
                )}
                <div className="flex items-center gap-1">
                  <Button variant="outline" size="sm" className="h-7 text-xs" onClick={() => void select(field, paths.length > 0)}>
                    <FilePlus className="size-3.5" aria-hidden />
                    {paths.length > 0 ? "Add Files" : "Select Files"}
                  </Button>
                  {paths.length > 0 && (
                    <Button
                      variant="ghost"
                      size="icon"
                      className="size-7"
                      title="Remove all files"
                      aria-label="Remove all files"
                      onClick={() => replace(field.id, withoutFiles)}
                    >
                      <Trash2 className="size-3.5" aria-hidden />
                    </Button>
                  )}
                </div>
              </div>
            )}
            <Button
              variant="ghost"
              size="icon"
              className="size-7"
              aria-label="Remove field"
              title="Remove field"
              onClick={() => onChange(items.filter((candidate) => candidate.id !== field.id))}
            >
              <Trash2 className="size-3.5" aria-hidden />
            </Button>
          </div>
        );
      })}
      <Button variant="outline" size="sm" className="h-7 text-xs" onClick={() => onChange([...items, createFormDataField()])}>
        <Plus className="size-3.5" aria-hidden />
        Add Field
      </Button>
    </div>
  );
}
