import { useMemo, useState } from "react";
import { Input, ScrollArea } from "../../foundation/kit";
import { formatTypeRef, type SchemaDocs, type SchemaField } from "../graphql";
import { DOCS_TYPE_LIMIT, fieldInsertText, filterSchemaDocs } from "./schemaDocs";

export interface SchemaFieldListProps {
  title: string;
  fields: readonly SchemaField[];
  onInsert(text: string): void;
}

export function SchemaFieldList({ title, fields, onInsert }: SchemaFieldListProps) {
  return (
    <section className="flex flex-col gap-1">
      <h4 className="text-xs font-semibold">{title}</h4>
      {fields.length === 0 ? (
        <p className="text-xs text-muted-foreground">None</p>
      ) : (
        fields.map((field) => (
          <button
            key={field.name}
            type="button"
            title={field.description ?? undefined}
            className="flex flex-col rounded px-1.5 py-1 text-left hover:bg-accent"
            onClick={() => onInsert(fieldInsertText(field))}
          >
            <span className="font-mono text-xs">{field.name}</span>
            <span className="truncate font-mono text-[11px] text-muted-foreground">{formatTypeRef(field.type)}</span>
          </button>
        ))
      )}
    </section>
  );
}

export interface SchemaDocsSidebarProps {
  docs: SchemaDocs | null;
  onInsert(text: string): void;
}

export function SchemaDocsSidebar({ docs, onInsert }: SchemaDocsSidebarProps) {
  const [search, setSearch] = useState("");
  const filtered = useMemo(() => (docs ? filterSchemaDocs(docs, search) : null), [docs, search]);
  if (!docs || !filtered) {
    return (
      <aside className="flex w-64 shrink-0 flex-col gap-2 border-l border-border p-3">
        <h3 className="text-sm font-semibold">Schema docs</h3>
        <p className="text-xs text-muted-foreground">Fetch the schema to browse queries, mutations, and types.</p>
      </aside>
    );
  }
  const subscriptionCount = filtered.subscriptions.length;
  return (
    <aside aria-label="GraphQL schema documentation" className="flex min-h-0 w-64 shrink-0 flex-col gap-2 border-l border-border p-3">
      <h3 className="text-sm font-semibold">Schema docs</h3>
      <Input className="h-8" placeholder="Search schema…" aria-label="Search GraphQL schema" value={search} onChange={(event) => setSearch(event.target.value)} />
      <ScrollArea className="min-h-0 flex-1">
        <div className="flex flex-col gap-3 pr-2">
          <SchemaFieldList title="Queries" fields={filtered.queries} onInsert={onInsert} />
          <SchemaFieldList title="Mutations" fields={filtered.mutations} onInsert={onInsert} />
          <section className="flex flex-col gap-1">
            <h4 className="text-xs font-semibold">Subscriptions</h4>
            <p className="text-xs text-muted-foreground">
              Coming with WebSocket support.{subscriptionCount > 0 ? ` (${subscriptionCount} in schema)` : ""}
            </p>
          </section>
          <section className="flex flex-col gap-1">
            <h4 className="text-xs font-semibold">Types</h4>
            {filtered.types.slice(0, DOCS_TYPE_LIMIT).map((type) => (
              <button
                key={type.name}
                type="button"
                data-schema-type={type.name}
                title={type.description ?? undefined}
                className="flex items-center justify-between gap-2 rounded px-1.5 py-1 text-left hover:bg-accent"
                onClick={() => onInsert(type.name)}
              >
                <span className="truncate font-mono text-xs">{type.name}</span>
                <span className="text-[10px] text-muted-foreground">{type.kind}</span>
              </button>
            ))}
          </section>
        </div>
      </ScrollArea>
    </aside>
  );
}
