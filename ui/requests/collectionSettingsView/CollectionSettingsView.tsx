import { useEffect, useState, type ReactNode } from "react";
import { Button, Input, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Textarea, Tooltip, TooltipContent, TooltipTrigger, cn } from "../../foundation/kit";
import { httpMethods, type FolderSettings } from "../../foundation/model";
import { collectionGitInitAsked, gitTabAsked, updateTab, useAppDispatch, useAppSelector, warnOnFailure, type RootState } from "../../foundation/store";
import { patchSettingsDraft, saveCollectionSettings, selectSettingsDraft, setSettingsSubTab } from "../folderSettings";
import { findRootFolderId } from "../variables";
import { AuthEditor, KeyValueEditor, ScriptEditor, useEditorTheme } from "../editor";
import { PostResponseVarsEditor, folderAuth } from "./editors";
import { OverviewField } from "./OverviewField";
import { FOLDER_SETTINGS_SECTIONS, countActiveVariables, requestsInScope } from "./sections";

// The environments slice may still be its placeholder, so its lists are checked before use.
type EnvironmentLists = { globalEnvironments?: unknown[]; collectionEnvironments?: Record<string, unknown[]> };
const collectionEnvironmentCount = (state: RootState, rootId: string | null) =>
  rootId ? ((state.environments as EnvironmentLists).collectionEnvironments?.[rootId]?.length ?? 0) : 0;
const globalEnvironmentCount = (state: RootState) => (state.environments as EnvironmentLists).globalEnvironments?.length ?? 0;

const Hint = ({ children }: { children: ReactNode }) => <p className="text-xs text-muted-foreground">{children}</p>;

export interface FolderScriptsEditorProps {
  preRequest: string;
  postResponse: string;
  theme: string;
  collectionId: string | null;
  onChange(scripts: { preRequest: string; postResponse: string }): void;
  onSave(): void;
}

export function FolderScriptsEditor({ preRequest, postResponse, theme, collectionId, onChange, onSave }: FolderScriptsEditorProps) {
  const [shown, setShown] = useState<"pre" | "post">("pre");
  return (
    <div className="flex flex-col gap-2">
      <Hint>Write pre and post-request scripts that will run before and after any request in this collection/folder is sent.</Hint>
      <div className="flex gap-1">
        <Button size="sm" variant={shown === "pre" ? "secondary" : "ghost"} aria-pressed={shown === "pre"} onClick={() => setShown("pre")}>
          Pre Request
        </Button>
        <Button size="sm" variant={shown === "post" ? "secondary" : "ghost"} aria-pressed={shown === "post"} onClick={() => setShown("post")}>
          Post Response
        </Button>
      </div>
      <div className="h-[min(60vh,480px)]">
        {shown === "pre" ? (
          <ScriptEditor key="pre" label="Pre-request script" editorTheme={theme} collectionId={collectionId ?? undefined} value={preRequest} onChange={(text) => onChange({ preRequest: text, postResponse })} onSave={onSave} />
        ) : (
          <ScriptEditor key="post" label="Post-response script" editorTheme={theme} collectionId={collectionId ?? undefined} value={postResponse} onChange={(text) => onChange({ preRequest, postResponse: text })} onSave={onSave} />
        )}
      </div>
    </div>
  );
}

export interface CollectionSettingsViewProps {
  /** Opens the runner on a collection, or on one folder of it; the runner stands above this area, so the layout hands it in. */
  onRun(target: { collectionId: string; folderId: string | null }): void;
}

export function CollectionSettingsView({ onRun }: CollectionSettingsViewProps) {
  const dispatch = useAppDispatch();
  const draft = useAppSelector(selectSettingsDraft);
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  const sourceMode = useAppSelector((state) => state.collections.sourceMode);
  const git = useAppSelector((state) => state.git);
  const rootId = draft ? findRootFolderId(draft.folderId, folders) : null;
  const environments = {
    collection: useAppSelector((state) => collectionEnvironmentCount(state, rootId)),
    global: useAppSelector(globalEnvironmentCount),
  };
  const theme = useEditorTheme();

  // The tab shows the draft's unsaved state.
  const dirty = draft?.dirty ?? false;
  const tabId = draft?.tabId ?? "";
  useEffect(() => {
    if (tabId) dispatch(updateTab({ id: tabId, changes: { unsaved: dirty } }));
  }, [dispatch, tabId, dirty]);

  if (!draft) {
    return <div className="flex h-full items-center justify-center p-4 text-sm text-muted-foreground">Select a collection or folder to view settings.</div>;
  }

  const folder = folders.find((candidate) => candidate.id === draft.folderId) ?? null;
  const isRoot = !folder?.parent_id;
  const settings = draft.settings;
  const patch = (changes: Partial<FolderSettings>) => dispatch(patchSettingsDraft(changes));
  const save = () => void dispatch(saveCollectionSettings()).then(warnOnFailure);
  const linked = sourceMode === "filesystem" && git.status?.enabled === true;
  const projectLinked = sourceMode === "filesystem" && !!git.projectPath;
  const location = projectLinked ? git.projectPath! : folder?.source_kind === "filesystem" && folder.source_path ? folder.source_path : "Local SQLite workspace";
  const openGitUi = () => dispatch(gitTabAsked());
  const initializeGit = () => {
    if (rootId) dispatch(collectionGitInitAsked(rootId));
  };
  const varsCount = countActiveVariables(settings.variables);

  return (
    <div className="flex h-full min-h-0 flex-col" data-collection-settings={draft.folderId}>
      <header className="flex items-start justify-between gap-3 border-b border-border p-3">
        <div className="min-w-0">
          <h2 className="truncate text-base font-semibold" data-settings-title>
            {draft.dirty ? `${draft.name} *` : draft.name}
          </h2>
          <p className="text-xs text-muted-foreground">Collection settings{isRoot ? " · Collection" : " · Folder"}</p>
        </div>
        <div className="flex shrink-0 gap-2">
          {isRoot &&
            (linked ? (
              <Tooltip>
                <TooltipTrigger asChild>
                  <Button size="sm" variant="outline" disabled={git.busy} onClick={openGitUi}>
                    Git UI
                  </Button>
                </TooltipTrigger>
                <TooltipContent>Open Git UI</TooltipContent>
              </Tooltip>
            ) : (
              <Tooltip>
                <TooltipTrigger asChild>
                  <Button size="sm" variant="outline" disabled={git.busy} onClick={initializeGit}>
                    Initialize Git
                  </Button>
                </TooltipTrigger>
                <TooltipContent>Export this collection to a folder and initialize Git</TooltipContent>
              </Tooltip>
            ))}
          <Button size="sm" variant="outline" onClick={() => rootId && onRun({ collectionId: rootId, folderId: isRoot ? null : draft.folderId })}>
            Run
          </Button>
          <Button size="sm" disabled={!draft.dirty} onClick={save}>
            Save
          </Button>
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <nav className="flex w-40 shrink-0 flex-col gap-0.5 border-r border-border p-2" aria-label="Settings sections">
          {FOLDER_SETTINGS_SECTIONS.map((section) => (
            <button
              key={section.id}
              type="button"
              aria-current={draft.activeSubTab === section.id ? "page" : undefined}
              className={cn("rounded px-2 py-1 text-left text-sm hover:bg-accent", draft.activeSubTab === section.id && "bg-accent font-medium")}
              onClick={() => dispatch(setSettingsSubTab(section.id))}
            >
              {section.label}
              {section.id === "vars" && varsCount > 0 && <sup className="ml-0.5 text-[10px]">{varsCount}</sup>}
            </button>
          ))}
        </nav>
        <div className="min-h-0 min-w-0 flex-1 overflow-auto p-4">
          {draft.activeSubTab === "overview" && (
            <div className="grid grid-cols-2 gap-4">
              <div className="flex flex-col gap-2">
                <OverviewField label="Location" value={location} />
                <OverviewField label="Environments" value={`${environments.collection} collection · ${environments.global} global`} />
                <OverviewField label="Requests" value={`${requestsInScope(draft.folderId, folders, requests)} in scope`} />
                <OverviewField label="Id" value={draft.folderId} copyable />
                {isRoot && (
                  <div className="flex flex-col gap-2 rounded-md border border-border p-3">
                    <div className="text-sm font-medium">Version control</div>
                    {linked ? (
                      <>
                        <Hint>This collection is linked to a Git project on disk. Open Git UI to commit, push, and review changes.</Hint>
                        <div className="flex gap-2">
                          <Button size="sm" disabled={git.busy} onClick={openGitUi}>
                            Open Git UI
                          </Button>
                          <Button size="sm" variant="outline" disabled={git.busy} onClick={openGitUi}>
                            View changes
                          </Button>
                        </div>
                      </>
                    ) : (
                      <>
                        <Hint>
                          Exports this collection into a <code>korvane/</code> folder on disk and initializes a Git repository there.
                        </Hint>
                        <Button size="sm" className="self-start" disabled={git.busy} onClick={initializeGit}>
                          Initialize Git
                        </Button>
                        {/* Why the last export or initialisation failed: the git tab it would open is not shown. */}
                        {git.lastError && (
                          <p role="alert" className="text-xs text-destructive">
                            {git.lastError}
                          </p>
                        )}
                      </>
                    )}
                  </div>
                )}
              </div>
              <div className="flex flex-col gap-2">
                <Label htmlFor="collection-settings-description">Documentation</Label>
                <Textarea
                  id="collection-settings-description"
                  className="min-h-48"
                  placeholder="Describe this collection or folder…"
                  value={settings.description}
                  onChange={(event) => patch({ description: event.target.value })}
                />
              </div>
            </div>
          )}
          {draft.activeSubTab === "headers" && (
            <div className="flex flex-col gap-2">
              <Hint>Add request headers that will be sent with every request in this collection or folder (child request headers override).</Hint>
              <KeyValueEditor items={settings.headers} collectionId={draft.folderId} onChange={(headers) => patch({ headers })} />
            </div>
          )}
          {draft.activeSubTab === "vars" && (
            <div className="flex flex-col gap-4">
              <section className="flex flex-col gap-2">
                <h3 className="text-sm font-semibold">Pre Request</h3>
                <Hint>
                  Available as <code>{"{{name}}"}</code> for requests in this folder scope.
                </Hint>
                <KeyValueEditor items={settings.variables} collectionId={draft.folderId} onChange={(variables) => patch({ variables })} />
              </section>
              <section className="flex flex-col gap-2">
                <h3 className="text-sm font-semibold">Post Response</h3>
                <Hint>
                  Extract values from JSON responses into variables (e.g. <code>$.token</code>).
                </Hint>
                <PostResponseVarsEditor items={settings.postResponseVars} onChange={(postResponseVars) => patch({ postResponseVars })} />
              </section>
            </div>
          )}
          {draft.activeSubTab === "auth" && (
            <div className="flex flex-col gap-2">
              <Hint>Configures authentication for this collection/folder. Requests using Inherit will use these settings.</Hint>
              <AuthEditor auth={folderAuth(settings.auth)} allowInherit={false} collectionId={draft.folderId} onChange={(auth) => patch({ auth: folderAuth(auth) })} />
            </div>
          )}
          {draft.activeSubTab === "script" && (
            <FolderScriptsEditor
              preRequest={settings.scripts.preRequest}
              postResponse={settings.scripts.postResponse}
              theme={theme}
              collectionId={rootId}
              onChange={(scripts) => patch({ scripts: { ...settings.scripts, ...scripts } })}
              onSave={save}
            />
          )}
          {draft.activeSubTab === "tests" && (
            <div className="flex flex-col gap-2">
              <Hint>These tests will run any time a request in this collection/folder is sent.</Hint>
              <div className="h-[min(60vh,480px)]">
                <ScriptEditor label="Tests script" editorTheme={theme} collectionId={rootId ?? undefined} value={settings.scripts.tests} onChange={(tests) => patch({ scripts: { ...settings.scripts, tests } })} onSave={save} />
              </div>
            </div>
          )}
          {draft.activeSubTab === "presets" && (
            <div className="flex max-w-lg flex-col gap-3">
              <Hint>These presets will be used as the default values for new requests in this collection or folder.</Hint>
              <Label>Default method</Label>
              <Select value={settings.presets.defaultMethod ?? "GET"} onValueChange={(defaultMethod) => patch({ presets: { ...settings.presets, defaultMethod } })}>
                <SelectTrigger aria-label="Default method" className="h-8 w-[160px]">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {httpMethods.map((method) => (
                    <SelectItem key={method} value={method}>
                      {method}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
              <Label htmlFor="collection-settings-base-url">Base URL</Label>
              <Input
                id="collection-settings-base-url"
                className="h-8"
                placeholder="https://api.example.com"
                value={settings.presets.baseUrl ?? ""}
                onChange={(event) => patch({ presets: { ...settings.presets, baseUrl: event.target.value } })}
              />
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
