import { Plus, Trash2 } from "lucide-react";
import { Button, Checkbox, Input } from "../../foundation/kit";
import { createKeyValueRow, type KeyValueEntry } from "../../foundation/model";

export interface EnvironmentVariablesGridProps {
  rows: KeyValueEntry[];
  onChange: (rows: KeyValueEntry[]) => void;
}

const COLUMNS = "grid grid-cols-[28px_1fr_1.4fr_36px] items-center gap-2";

export function EnvironmentVariablesGrid({ rows, onChange }: EnvironmentVariablesGridProps) {
  // A copy of the row with one field set: any other field (a secret mark, say) passes through.
  const change = (id: string, patch: Partial<KeyValueEntry>) => onChange(rows.map((row) => (row.id === id ? { ...row, ...patch } : row)));
  const add = () => onChange([...rows, createKeyValueRow()]);
  const remove = (id: string) => onChange(rows.filter((row) => row.id !== id));
  const addButton = (
    <Button type="button" variant="outline" size="sm" onClick={add}>
      <Plus className="size-3.5" />
      Add variable
    </Button>
  );

  return (
    <div className="flex flex-col gap-2" data-variables-grid="">
      <div className={`${COLUMNS} sticky top-0 z-10 bg-background py-1 text-xs font-medium text-muted-foreground`}>
        <span />
        <span>Variable</span>
        <span>Value</span>
        <span />
      </div>
      {rows.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-md border border-dashed border-border p-6 text-sm text-muted-foreground">
          <p className="whitespace-nowrap">
            {"No variables yet. Add one to use "}
            <code className="font-mono">{"{{name}}"}</code>
            {" in requests."}
          </p>
          {addButton}
        </div>
      ) : (
        <>
          {rows.map((row) => (
            <div key={row.id} className={COLUMNS} data-variable-row={row.id}>
              <Checkbox
                checked={row.enabled}
                onCheckedChange={(checked) => change(row.id, { enabled: checked === true })}
                aria-label={`Enable ${row.key || "variable"}`}
              />
              <Input
                className="h-8 font-mono"
                style={row.key ? { color: "#49cc90" } : undefined}
                placeholder="variable_name"
                spellCheck={false}
                value={row.key}
                onChange={(event) => change(row.id, { key: event.target.value })}
              />
              <Input
                className="h-8 font-mono"
                placeholder="value"
                spellCheck={false}
                value={row.value}
                onChange={(event) => change(row.id, { value: event.target.value })}
              />
              <Button type="button" variant="ghost" size="icon" className="size-8" aria-label="Remove variable" title="Remove variable" onClick={() => remove(row.id)}>
                <Trash2 className="size-4" />
              </Button>
            </div>
          ))}
          <div>{addButton}</div>
        </>
      )}
    </div>
  );
}
