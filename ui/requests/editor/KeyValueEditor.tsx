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
  const replace = (index: number, changes: Partial<KeyValueEntry>) =>
    onChange(items.map((row, at) => (at === index ? { ...row, ...changes } : row)));
  return (
    <div className="space-y-1.5" data-key-value-editor>
      {items.length === 0 && <p className="py-2 text-xs text-muted-foreground">No items yet.</p>}
      {items.map((row, index) => (
        <div key={row.id} className="flex items-center gap-1.5" data-row={index}>
          <Checkbox
            checked={row.enabled}
            aria-label="Enable row"
            onCheckedChange={(checked) => replace(index, { enabled: checked === true })}
          />
          <FieldInput
            size="small"
            value={row.key}
            placeholder={keyPlaceholder}
            aria-label={keyPlaceholder}
            collectionId={collectionId}
            onChange={(key) => replace(index, { key })}
          />
          <FieldInput
            size="small"
            value={row.value}
            placeholder={valuePlaceholder}
            aria-label={valuePlaceholder}
            collectionId={collectionId}
            onChange={(value) => replace(index, { value })}
          />
          <Button
            variant="ghost"
            size="icon"
            className="size-7 shrink-0"
            aria-label="Remove row"
            title="Remove row"
            onClick={() => onChange(items.filter((_, at) => at !== index))}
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
