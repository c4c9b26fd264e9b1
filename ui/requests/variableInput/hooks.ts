import { useCallback, useMemo, useRef } from "react";
import { useAppDispatch, useAppSelector, type RootState } from "../../foundation/store";
import { defaultEditTarget, getEditTarget, updateVariable, type VariableEditTarget } from "./editing";
import { buildVariableResolution, type ResolutionSources, type VariableResolution } from "./resolution";
import { collectVariableSuggestions, rankVariableSuggestions, SUGGESTION_LIMIT, type VariableSuggestion } from "./suggestions";

// Both references change only when environments, live edits or folders change, so
// everything derived from them is rebuilt then and not per keystroke. The
// selectors keep their identity across renders: a new one would leave the
// store hook an effect to run after every render of the field.
const selectEnvironments = (state: RootState) => state.environments;
const selectFolders = (state: RootState) => state.collections.folders;

function useResolutionSources(): ResolutionSources {
  const environments = useAppSelector(selectEnvironments);
  const folders = useAppSelector(selectFolders);
  return useMemo(() => ({ environments, folders }), [environments, folders]);
}

export function useVariableResolver(folderId: string | null | undefined): VariableResolution {
  const sources = useResolutionSources();
  return useMemo(() => buildVariableResolution(sources, folderId), [sources, folderId]);
}

export interface VariableEditing {
  updateVariable: (name: string, value: string) => boolean;
  getEditTarget: (name: string) => VariableEditTarget | null;
  canEdit: boolean;
}

export function useVariableEditing(folderId: string | null | undefined): VariableEditing {
  const sources = useResolutionSources();
  const dispatch = useAppDispatch();
  const update = useCallback((name: string, value: string) => dispatch(updateVariable(folderId, name, value)), [dispatch, folderId]);
  const target = useCallback((name: string) => getEditTarget(sources, folderId, name), [sources, folderId]);
  const canEdit = useMemo(() => defaultEditTarget(sources, folderId) !== null, [sources, folderId]);
  return { updateVariable: update, getEditTarget: target, canEdit };
}

/** The folder's catalog, and a ranking over it for a query. */
export function useVariableCatalog(folderId: string | null | undefined): VariableSuggestion[] {
  const resolution = useVariableResolver(folderId);
  const kept = useRef<VariableSuggestion[] | null>(null);
  return useMemo(() => {
    const built = collectVariableSuggestions(resolution.variableInfo, resolution.folderVariables);
    // Any edit of any environment rebuilds every folder's catalog; one whose entries are unchanged keeps its identity.
    if (kept.current && sameCatalog(kept.current, built)) return kept.current;
    kept.current = built;
    return built;
  }, [resolution]);
}

function sameCatalog(a: readonly VariableSuggestion[], b: readonly VariableSuggestion[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry.id === b[index].id && entry.detail === b[index].detail);
}

export function variableSuggestionsForFolder(catalog: readonly VariableSuggestion[]): (query: string) => VariableSuggestion[] {
  return (query) => rankVariableSuggestions(catalog, query, SUGGESTION_LIMIT);
}

/** Ranked entries of a folder's catalog for whatever query is typed. */
export function useVariableSuggestionsForFolder(folderId: string | null | undefined): (query: string) => VariableSuggestion[] {
  const catalog = useVariableCatalog(folderId);
  return useMemo(() => variableSuggestionsForFolder(catalog), [catalog]);
}
