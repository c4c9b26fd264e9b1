import { Pencil, Plus, Zap } from "lucide-react";
import { useEffect, useState } from "react";
import { Badge, Button, cn, Input } from "../../foundation/kit";
import type { KeyValueEntry } from "../../foundation/model";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import {
  clearLiveEnvironmentVariables,
  saveEnvironment,
  setActiveCollectionEnvironment,
  setActiveGlobalEnvironment,
  setEnvironmentDirty,
  setLiveEnvironmentVariables,
  type EnvironmentManagerScope,
  type EnvironmentRecord,
} from "../environments";
import { EnvironmentVariablesGrid } from "./EnvironmentVariablesGrid";
import { selectEnvironmentsState } from "./environmentManagerState";
import { useCreateEnvironment } from "./useCreateEnvironment";

export interface EnvironmentEditorProps {
  environment: EnvironmentRecord | null;
  scope?: EnvironmentManagerScope;
  collectionId?: string | null;
}

const NO_ROWS: KeyValueEntry[] = [];

export function EnvironmentEditor({ environment, scope = "global", collectionId = null }: EnvironmentEditorProps) {
  if (!environment) return <NoEnvironment collectionId={collectionId} />;
  return <Editor environment={environment} scope={scope} />;
}

function NoEnvironment({ collectionId }: { collectionId: string | null }) {
  const createEnvironment = useCreateEnvironment();
  const scopeList = useAppSelector((state) => {
    const slice = selectEnvironmentsState(state);
    return collectionId ? (slice.collectionEnvironments[collectionId] ?? NO_ROWS) : slice.globalEnvironments;
  });
  const dispatchDirty = useAppDispatch();
  // Without an environment nothing is edited.
  useEffect(() => {
    dispatchDirty(setEnvironmentDirty(false));
  }, [dispatchDirty]);
  return (
    <div className="flex min-h-[280px] flex-col items-center justify-center gap-3 p-6 text-center">
      <div className="flex size-12 items-center justify-center rounded-full bg-muted">
        <Zap className="size-5 text-muted-foreground" />
      </div>
      <p className="text-sm font-medium">Select an environment</p>
      <p className="max-w-sm text-xs text-muted-foreground">
        Pick one from the list or create a new environment to edit variables. Changes preview live in requests before saving.
      </p>
      <Button type="button" variant="outline" size="sm" onClick={() => void createEnvironment(scopeList, collectionId)}>
        <Plus className="size-3.5" />
        Create environment
      </Button>
    </div>
  );
}

const sameRows = (a: readonly KeyValueEntry[], b: readonly KeyValueEntry[]) => JSON.stringify(a) === JSON.stringify(b);

function Editor({ environment, scope }: { environment: EnvironmentRecord; scope: EnvironmentManagerScope }) {
  const dispatch = useAppDispatch();
  const live = useAppSelector((state) => selectEnvironmentsState(state).liveVariablesByEnvId[environment.id]);
  const isActive = useAppSelector((state) => {
    const slice = selectEnvironmentsState(state);
    return environment.collection_id !== null
      ? slice.activeCollectionEnvironmentIds[environment.collection_id] === environment.id
      : slice.activeGlobalEnvironmentId === environment.id;
  });

  const [editedName, setEditedName] = useState(environment.name);
  const [editedRows, setEditedRows] = useState<KeyValueEntry[]>(live ?? environment.variables);
  const [renaming, setRenaming] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setEditedName(environment.name);
    setRenaming(false);
    dispatch(setEnvironmentDirty(false));
  }, [environment.id, environment.name, dispatch]);

  useEffect(() => {
    setEditedRows(live ?? environment.variables);
  }, [environment.id, environment.variables, live]);

  const hasChanges = editedName !== environment.name || !sameRows(editedRows, environment.variables);
  // Keyed by the id too: the step above clears the mark whenever another environment opens.
  useEffect(() => {
    dispatch(setEnvironmentDirty(hasChanges));
  }, [hasChanges, environment.id, environment.name, dispatch]);

  const changeRows = (rows: KeyValueEntry[]) => {
    setEditedRows(rows);
    dispatch(setLiveEnvironmentVariables({ envId: environment.id, variables: rows }));
  };

  const save = async () => {
    if (!hasChanges || editedName.trim() === "") return;
    setSaving(true);
    try {
      // A failure leaves the edits, the live rows and the unsaved mark in place.
      await dispatch(saveEnvironment({ id: environment.id, name: editedName.trim(), variables: editedRows })).then(warnOnFailure);
    } finally {
      setSaving(false);
    }
  };

  const reset = () => {
    setEditedName(environment.name);
    setEditedRows(environment.variables);
    dispatch(clearLiveEnvironmentVariables(environment.id));
    dispatch(setEnvironmentDirty(false));
  };

  const activate = () => {
    if (environment.collection_id !== null) {
      void dispatch(setActiveCollectionEnvironment({ collectionId: environment.collection_id, environmentId: environment.id })).then(warnOnFailure);
    } else {
      void dispatch(setActiveGlobalEnvironment(environment.id)).then(warnOnFailure);
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-environment-editor={environment.id}>
      <div className="flex flex-wrap items-center gap-2 border-b border-border px-4 py-3">
        {renaming ? (
          <Input
            autoFocus
            data-rename-field=""
            aria-label="Environment name"
            className="h-8 max-w-[240px]"
            value={editedName}
            onChange={(event) => setEditedName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                setRenaming(false);
              } else if (event.key === "Escape") {
                event.preventDefault();
                setEditedName(environment.name);
                setRenaming(false);
              }
            }}
            onBlur={() => setRenaming(false)}
          />
        ) : (
          <>
            <h3 className="text-base font-bold">{editedName}</h3>
            <Button type="button" variant="ghost" size="icon" className="size-7" aria-label="Rename" title="Rename" onClick={() => setRenaming(true)}>
              <Pencil className="size-3.5" />
            </Button>
          </>
        )}
        <Badge
          variant="outline"
          className={cn(
            "uppercase",
            scope === "global" ? "border-sky-500/40 text-sky-600 dark:text-sky-400" : "border-amber-500/40 text-amber-600 dark:text-amber-400",
          )}
        >
          {scope}
        </Badge>
        {isActive ? (
          <Badge variant="success">Active</Badge>
        ) : (
          <Button type="button" variant="outline" size="sm" onClick={activate}>
            Set as active
          </Button>
        )}
        {isActive && live && <span className="ml-auto text-xs text-amber-600 dark:text-amber-400">Live preview</span>}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        <EnvironmentVariablesGrid rows={editedRows} onChange={changeRows} />
      </div>
      <div className="flex items-center gap-2 border-t border-border px-4 py-3">
        <Button
          type="button"
          size="sm"
          className="bg-amber-500 text-white hover:bg-amber-500/90"
          disabled={!hasChanges || saving || editedName.trim() === ""}
          onClick={() => void save()}
        >
          {saving ? "Saving…" : "Save changes"}
        </Button>
        <Button type="button" variant="outline" size="sm" disabled={!hasChanges} onClick={reset}>
          Reset
        </Button>
        {hasChanges && <span className="text-xs text-amber-600 dark:text-amber-400">Unsaved changes</span>}
      </div>
    </div>
  );
}
