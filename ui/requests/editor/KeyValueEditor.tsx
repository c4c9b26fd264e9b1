import { Plus, Trash2 } from "lucide-react";
import { Button, Checkbox } from "../../foundation/kit";
import { createKeyValueRow, type KeyValueEntry } from "../../foundation/model";
import { FieldInput } from "./FieldInput";

export interface KeyValueEditorProps {
  items: KeyValueEntry[];
  onChange: (items: KeyValueEntry[]) => void;
  keyPlaceholder?: string;
  valuePlaceholder?: string;
  collectionId?: string;
}

/** Rows of key and value with an enable box each; every edit hands on the whole list. */
export function KeyValueEditor({ items, onChange, keyPlaceholder = "Key", valuePlaceholder = "Value", collectionId }: KeyValueEditorProps) {
  // Rows are found by id, so an edit lands on its row even if the list changed order meanwhile.
  const replace = (id: string, changes: Partial<KeyValueEntry>) => onChange(items.map((row) => (row.id === id ? { ...row, ...changes } : row)));
  return (
    <div className="space-y-1.5" data-key-value-editor>
      {items.length === 0 ? (
        <p className="py-2 text-xs text-muted-foreground">No items yet.</p>
      ) : (
        // The check box and remove button columns keep their widths so the headings sit over the fields.
        <div className="flex items-center gap-1.5 text-xs font-medium text-muted-foreground" data-key-value-heading>
          <span className="w-4 shrink-0" aria-hidden />
          <span className="min-w-0 flex-1 px-1">Key</span>
          <span className="min-w-0 flex-1 px-1">Value</span>
          <span className="w-7 shrink-0" aria-hidden />
        </div>
      )}
      {items.map((row, index) => (
        <div key={row.id} className="flex items-center gap-1.5" data-row={index}>
          <Checkbox checked={row.enabled} aria-label="Enable row" onCheckedChange={(checked) => replace(row.id, { enabled: checked === true })} />
          <FieldInput
            size="small"
            value={row.key}
            placeholder={keyPlaceholder}
            aria-label={keyPlaceholder}
            collectionId={collectionId}
            className="flex-1"
            onChange={(key) => replace(row.id, { key })}
          />
          <FieldInput
            size="small"
            value={row.value}
            placeholder={valuePlaceholder}
            aria-label={valuePlaceholder}
            collectionId={collectionId}
            className="flex-1"
            onChange={(value) => replace(row.id, { value })}
          />
          <Button
            variant="ghost"
            size="icon"
            className="size-7 shrink-0"
            aria-label="Remove row"
            title="Remove row"
            onClick={() => onChange(items.filter((entry) => entry.id !== row.id))}
          >
            <Trash2 className="size-3.5" aria-hidden />
          </Button>
        </div>
      ))}
      <Button variant="outline" size="sm" className="h-7 text-xs" onClick={() => onChange([...items, createKeyValueRow()])}>
        <Plus className="size-3.5" aria-hidden />
        Add
      </Button>
    </div>
  );
}
