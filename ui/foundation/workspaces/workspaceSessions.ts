import { createAction } from "@reduxjs/toolkit";
import { setSelectedFolder } from "../collections";
import { createRequestDraft, newId, type RequestDraft, type TabRecord } from "../model";
import {
  clearAllScriptExecutions,
  getGitBinding,
  newUntitledTab,
  replaceDrafts,
  replaceResponses,
  restoreTabs,
  type AppDispatch,
  type EnvironmentChoice,
  type RootState,
  type StoredResponse,
} from "../store";
import { readWorkspaceGitProject, writeWorkspaceGitProject, type GitBinding } from "./gitProjectBindings";

/** What a window keeps of a workspace while it shows another. */
export interface WorkspaceSession {
  tabs: TabRecord[];
  activeTabId: string | null;
  drafts: Record<string, RequestDraft>;
  responses: Record<string, StoredResponse>;
  activeGlobalEnvironmentId: string | null;
  activeCollectionEnvironmentIds: Record<string, string | null>;
  selectedFolderId: string | null;
  gitProject: GitBinding | null;
}

// The environments slice sets its choice from this action (the settings row is not written).
const syncActiveFromSettings = createAction<EnvironmentChoice>("environments/syncActiveFromSettings");

// One per window, in memory; lost when the window closes.
const workspaceSessions = new Map<string, WorkspaceSession>();

function copySession(session: WorkspaceSession): WorkspaceSession {
  const copy = structuredClone(session);
  copy.gitProject ??= null;
  return copy;
}

export function createWorkspaceSession(): WorkspaceSession {
  const tab = newUntitledTab(newId());
  return {
    tabs: [tab],
    activeTabId: tab.id,
    drafts: { [tab.id]: createRequestDraft() },
    responses: {},
    activeGlobalEnvironmentId: null,
    activeCollectionEnvironmentIds: {},
    selectedFolderId: null,
    gitProject: null,
  };
}

/** Keeps a copy of the session; leaving a workspace without a binding removes its stored binding. */
export function saveWorkspaceSession(workspaceId: string, session: WorkspaceSession): void {
  workspaceSessions.set(workspaceId, copySession(session));
  writeWorkspaceGitProject(workspaceId, session.gitProject ?? null);
}

/** A copy of the stored session, else a new default one, with the persisted binding filled in. */
export function loadWorkspaceSession(workspaceId: string): WorkspaceSession {
  const stored = workspaceSessions.get(workspaceId);
  const session = stored ? copySession(stored) : createWorkspaceSession();
  if (session.gitProject === null) session.gitProject = readWorkspaceGitProject(workspaceId);
  return session;
}

export function forgetWorkspaceSession(workspaceId: string): void {
  workspaceSessions.delete(workspaceId);
  writeWorkspaceGitProject(workspaceId, null);
}

/** Sets a workspace's project binding in its session and in local storage. */
export function setWorkspaceGitProject(workspaceId: string, binding: GitBinding | null): void {
  const session = loadWorkspaceSession(workspaceId);
  session.gitProject = binding ? { ...binding } : null;
  workspaceSessions.set(workspaceId, copySession(session));
  writeWorkspaceGitProject(workspaceId, session.gitProject);
}

/** Stores the binding of the window's active workspace (null removes it). */
export function persistActiveGitBinding(state: Pick<RootState, "workspaces">, binding: GitBinding | null): void {
  setWorkspaceGitProject(state.workspaces.activeWorkspaceId, binding);
}

export function captureWorkspaceSession(state: RootState): WorkspaceSession {
  return copySession({
    tabs: state.tabs.tabs,
    activeTabId: state.tabs.activeTabId,
    drafts: state.request.drafts,
    responses: state.response.responses,
    activeGlobalEnvironmentId: state.environments.activeGlobalEnvironmentId ?? null,
    activeCollectionEnvironmentIds: state.environments.activeCollectionEnvironmentIds ?? {},
    selectedFolderId: state.collections.selectedFolderId,
    gitProject: getGitBinding(state),
  });
}

export function restoreWorkspaceSession(dispatch: AppDispatch, session: WorkspaceSession): void {
  dispatch(restoreTabs({ tabs: session.tabs, activeTabId: session.activeTabId }));
  dispatch(replaceDrafts(session.drafts));
  dispatch(replaceResponses(session.responses));
  dispatch(
    syncActiveFromSettings({
      activeGlobalEnvironmentId: session.activeGlobalEnvironmentId,
      activeCollectionEnvironmentIds: session.activeCollectionEnvironmentIds,
    }),
  );
  dispatch(setSelectedFolder(session.selectedFolderId));
  dispatch(clearAllScriptExecutions());
}

/** For tests: a window that never left a workspace. */
export function resetWorkspaceSessionsForTests(): void {
  workspaceSessions.clear();
}
