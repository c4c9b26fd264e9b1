import { Button, Checkbox, Input } from "../../foundation/kit";
import { newId, type PostResponseVar, type RequestAuth } from "../../foundation/model";

export interface PostResponseVarsEditorProps {
  items: readonly PostResponseVar[];
  onChange(items: PostResponseVar[]): void;
}

export function PostResponseVarsEditor({ items, onChange }: PostResponseVarsEditorProps) {
  const replace = (index: number, changes: Partial<PostResponseVar>) => onChange(items.map((item, at) => (at === index ? { ...item, ...changes } : item)));
  return (
    <div className="flex flex-col gap-1" data-post-response-vars>
      <div className="grid grid-cols-[28px_1fr_1.4fr_36px] gap-1 text-xs text-muted-foreground">
        <span />
        <span>Name</span>
        <span>Expr</span>
        <span />
      </div>
      {items.map((item, index) => (
        <div key={item.id} className="grid grid-cols-[28px_1fr_1.4fr_36px] items-center gap-1">
          <Checkbox aria-label="Enabled" checked={item.enabled} onCheckedChange={(checked) => replace(index, { enabled: checked === true })} />
          <Input className="h-8" placeholder="Name" value={item.key} onChange={(event) => replace(index, { key: event.target.value })} />
          <Input className="h-8 font-mono" placeholder="$.data.token" value={item.expr} onChange={(event) => replace(index, { expr: event.target.value })} />
          <Button variant="ghost" size="icon" className="size-8" aria-label="Remove extractor" onClick={() => onChange(items.filter((_, at) => at !== index))}>
            ×
          </Button>
        </div>
      ))}
      {items.length === 0 && <p className="text-xs text-muted-foreground">No extractors yet.</p>}
      <Button variant="outline" size="sm" className="self-start" onClick={() => onChange([...items, { id: newId(), key: "", expr: "", enabled: true }])}>
        Add extractor
      </Button>
    </div>
  );
}

/** A folder's auth; an inherited one reads and is stored as none, since a folder has nothing to inherit from. */
export function folderAuth(auth: RequestAuth | undefined): RequestAuth {
  return !auth || auth.type === "inherit" ? { type: "none" } : auth;
}

