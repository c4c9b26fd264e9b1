import { Copy, Plus, Search, Trash2 } from "lucide-react";
import { useState } from "react";
import { Button, cn, Input } from "../../foundation/kit";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import { copyEnvironment, removeEnvironment, setSelectedEnvironmentId, type EnvironmentRecord } from "../environments";
import { countVariables, selectEnvironmentsState, variableCountText } from "./environmentManagerState";
import { useCreateEnvironment } from "./useCreateEnvironment";

export interface EnvironmentListProps {
  environments: EnvironmentRecord[];
  collectionId: string | null;
}

export function EnvironmentList({ environments, collectionId }: EnvironmentListProps) {
  const dispatch = useAppDispatch();
  const createEnvironment = useCreateEnvironment();
  const [search, setSearch] = useState("");
  const selectedId = useAppSelector((state) => selectEnvironmentsState(state).selectedEnvironmentId);
  const activeId = useAppSelector((state) => {
    const slice = selectEnvironmentsState(state);
    return collectionId ? (slice.activeCollectionEnvironmentIds[collectionId] ?? null) : slice.activeGlobalEnvironmentId;
  });

  const needle = search.trim().toLowerCase();
  const shown = needle ? environments.filter((environment) => environment.name.toLowerCase().includes(needle)) : environments;
  const create = () => void createEnvironment(environments, collectionId);

  const remove = (environment: EnvironmentRecord) => {
    if (window.confirm(`Delete "${environment.name}"? This cannot be undone.`)) void dispatch(removeEnvironment(environment.id)).then(warnOnFailure);
  };

  return (
    <div className="flex min-h-0 flex-col gap-2" data-environment-list="">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">Environments</span>
        <Button type="button" variant="outline" size="sm" className="text-amber-600 dark:text-amber-400" title="New environment" onClick={create}>
          <Plus className="size-3.5" />
          New
        </Button>
      </div>
      <div className="relative">
        <Search className="pointer-events-none absolute left-2 top-1/2 size-3.5 -translate-y-1/2 text-muted-foreground" />
        <Input className="h-8 pl-7" placeholder="Search..." value={search} onChange={(event) => setSearch(event.target.value)} />
      </div>
      <div className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto">
        {environments.length === 0 ? (
          <div className="flex flex-col items-center gap-2 p-4 text-sm text-muted-foreground">
            <p>No environments yet.</p>
            <Button type="button" variant="outline" size="sm" onClick={create}>
              <Plus className="size-3.5" />
              Create environment
            </Button>
          </div>
        ) : shown.length === 0 ? (
          <p className="p-4 text-center text-sm text-muted-foreground">No matches found.</p>
        ) : (
          shown.map((environment) => {
            const selected = environment.id === selectedId;
            const active = environment.id === activeId;
            return (
              <div
                key={environment.id}
                data-environment-row={environment.name}
                className={cn(
                  "group relative flex items-center rounded-md border border-transparent",
                  selected && "border-border bg-accent shadow-sm",
                )}
              >
                {active && !selected && <span aria-hidden className="absolute inset-y-1 left-0 w-0.5 rounded bg-amber-500" />}
                <button
                  type="button"
                  className="flex min-w-0 flex-1 flex-col items-start px-3 py-1.5 text-left"
                  onClick={() => dispatch(setSelectedEnvironmentId(environment.id))}
                >
                  <span className="flex w-full min-w-0 items-center gap-2">
                    <span className={cn("truncate text-sm", active && "font-medium text-amber-600 dark:text-amber-400")}>{environment.name}</span>
                    {active && (
                      <span className="rounded-full bg-amber-500/15 px-1.5 text-[10px] font-medium text-amber-700 dark:text-amber-400">Active</span>
                    )}
                  </span>
                  <span className="text-xs text-muted-foreground">{variableCountText(countVariables(environment.variables))}</span>
                </button>
                <div className="flex shrink-0 items-center pr-1 opacity-0 transition-opacity focus-within:opacity-100 group-hover:opacity-100">
                  <Button type="button" variant="ghost" size="icon" className="size-7" aria-label="Duplicate" title="Duplicate" onClick={() => void dispatch(copyEnvironment(environment.id)).then(warnOnFailure)}>
                    <Copy className="size-3.5" />
                  </Button>
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon"
                    className="size-7 hover:text-red-500"
                    aria-label="Delete"
                    title="Delete"
                    onClick={() => remove(environment)}
                  >
                    <Trash2 className="size-3.5" />
                  </Button>
                </div>
              </div>
            );
          })
        )}
      </div>
    </div>
  );
}
