import { Check, ChevronDown, Globe, Layers } from "lucide-react";
import { useState } from "react";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger, cn } from "../../foundation/kit";
import { setEnvironmentManagerOpen, useAppDispatch, useAppSelector, warnOnFailure, type RootState } from "../../foundation/store";
import { setActiveCollectionEnvironment, setActiveGlobalEnvironment, setManagerScope } from "../../requests/environments";
import { findRootFolderId } from "../../requests/variables";

type Scope = "global" | "collection";

function environmentLists(state: RootState) {
  const environments = state.environments;
  return {
    globals: environments.globalEnvironments,
    byCollection: environments.collectionEnvironments,
    activeGlobal: environments.activeGlobalEnvironmentId,
    activeByCollection: environments.activeCollectionEnvironmentIds,
  };
}

export function EnvironmentPicker() {
  const dispatch = useAppDispatch();
  const [scope, setScope] = useState<Scope>("global");
  const collectionId = useAppSelector((state) => {
    const tabId = state.tabs.activeTabId;
    const draft = tabId ? state.request.drafts[tabId] : undefined;
    return findRootFolderId(draft?.collectionId ?? null, state.collections.folders);
  });
  const lists = useAppSelector(environmentLists, (a, b) =>
    a.globals === b.globals && a.byCollection === b.byCollection && a.activeGlobal === b.activeGlobal && a.activeByCollection === b.activeByCollection,
  );

  const collectionEnvironments = collectionId ? (lists.byCollection[collectionId] ?? []) : [];
  const collectionChoice = collectionId ? (lists.activeByCollection[collectionId] ?? null) : null;
  const chosenCollection = collectionEnvironments.find((environment) => environment.id === collectionChoice);
  const chosenGlobal = lists.globals.find((environment) => environment.id === lists.activeGlobal);
  const shownName = chosenCollection?.name ?? chosenGlobal?.name ?? "No Environment";
  const found = chosenCollection !== undefined || chosenGlobal !== undefined;

  const listed = scope === "global" ? lists.globals : collectionEnvironments;
  const scopeChoice = scope === "global" ? lists.activeGlobal : collectionChoice;

  const choose = (id: string | null) => {
    if (scope === "global") void dispatch(setActiveGlobalEnvironment(id)).then(warnOnFailure);
    else if (collectionId) void dispatch(setActiveCollectionEnvironment({ collectionId, environmentId: id })).then(warnOnFailure);
  };

  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        title="Select environment"
        className={cn("flex h-4 items-center gap-1 rounded-sm px-1.5 hover:bg-accent/60", found ? "text-amber-500" : "opacity-60")}
      >
        <Globe className="size-2.5" />
        <span className="max-w-[180px] truncate">{shownName}</span>
        <ChevronDown className="size-2.5" />
      </DropdownMenuTrigger>
      <DropdownMenuContent side="top" align="start" className="w-64">
        <div className="px-2 py-1.5 text-xs font-semibold text-muted-foreground">Environment</div>
        <div className="flex gap-1 px-2 pb-1.5">
          <button
            type="button"
            onClick={() => setScope("global")}
            className={cn("flex flex-1 items-center justify-center gap-1 rounded-sm px-2 py-1 text-xs", scope === "global" ? "bg-accent" : "hover:bg-accent/60")}
          >
            <Globe className="size-3" />
            Global
          </button>
          <button
            type="button"
            disabled={!collectionId}
            onClick={() => setScope("collection")}
            className={cn(
              "flex flex-1 items-center justify-center gap-1 rounded-sm px-2 py-1 text-xs disabled:opacity-40",
              scope === "collection" ? "bg-accent" : "hover:bg-accent/60",
            )}
          >
            <Layers className="size-3" />
            Collection
          </button>
        </div>
        {/* Nothing in the list reaches past its sides: a sideways scroll bar would lie over its last item. */}
        <div className="max-h-56 overflow-y-auto overflow-x-hidden" data-environment-list="">
          <DropdownMenuItem onSelect={() => choose(null)} className={cn(!scopeChoice && "font-semibold")}>
            <span className="flex-1">No Environment</span>
            {!scopeChoice && <Check />}
          </DropdownMenuItem>
          <DropdownMenuSeparator className="mx-0" />
          {scope === "collection" && !collectionId ? (
            <div className="px-2 py-1.5 text-xs text-muted-foreground">Open a saved request in a collection.</div>
          ) : listed.length === 0 ? (
            <div className="px-2 py-1.5 text-xs text-muted-foreground">No environments in this scope.</div>
          ) : (
            listed.map((environment) => (
              <DropdownMenuItem key={environment.id} onSelect={() => choose(environment.id)} className={cn(environment.id === scopeChoice && "font-semibold")}>
                <span className="flex-1 truncate">{environment.name}</span>
                {environment.id === scopeChoice && <Check />}
              </DropdownMenuItem>
            ))
          )}
        </div>
        <DropdownMenuSeparator />
        <DropdownMenuItem
          onSelect={() => {
            dispatch(setEnvironmentManagerOpen(true));
            dispatch(setManagerScope({ scope, collectionId: scope === "collection" ? collectionId : null }));
          }}
        >
          Manage Environments
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
