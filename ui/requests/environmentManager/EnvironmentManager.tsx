import { Globe, Layers } from "lucide-react";
import { useMemo } from "react";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Tabs, TabsList, TabsTrigger } from "../../foundation/kit";
import type { FolderRecord } from "../../foundation/model";
import { useAppDispatch, useAppSelector } from "../../foundation/store";
import { setManagerScope, type EnvironmentRecord } from "../environments";
import { EnvironmentEditor } from "./EnvironmentEditor";
import { EnvironmentList } from "./EnvironmentList";
import { selectEnvironmentsState } from "./environmentManagerState";

const NO_ENVIRONMENTS: EnvironmentRecord[] = [];

function topLevelCollections(folders: readonly FolderRecord[]): FolderRecord[] {
  return folders.filter((folder) => folder.parent_id === null).sort((a, b) => a.sort_order - b.sort_order);
}

export function EnvironmentManager() {
  const dispatch = useAppDispatch();
  const folders = useAppSelector((state) => state.collections.folders);
  const collections = useMemo(() => topLevelCollections(folders), [folders]);
  const slice = useAppSelector(selectEnvironmentsState);
  const scope = slice.managerScope;

  const shownCollectionId = slice.managerCollectionId ?? collections[0]?.id ?? null;
  const shownList =
    scope === "global" ? slice.globalEnvironments : shownCollectionId ? (slice.collectionEnvironments[shownCollectionId] ?? NO_ENVIRONMENTS) : NO_ENVIRONMENTS;
  const inEditor = shownList.find((environment) => environment.id === slice.selectedEnvironmentId) ?? null;
  const listCollectionId = scope === "collection" ? shownCollectionId : null;

  const chooseScope = (value: string) => {
    if (value === "collection") dispatch(setManagerScope({ scope: "collection", collectionId: shownCollectionId }));
    else if (value === "global") dispatch(setManagerScope({ scope: "global" }));
  };

  return (
    <div className="flex min-h-[420px] flex-col" data-environment-manager="">
      <div className="flex flex-wrap items-center gap-3 border-b border-border px-6 py-3">
        <Tabs value={scope} onValueChange={chooseScope}>
          <TabsList>
            <TabsTrigger value="global" className="gap-1.5">
              <Globe className="size-3.5" />
              Global
            </TabsTrigger>
            <TabsTrigger value="collection" className="gap-1.5">
              <Layers className="size-3.5" />
              Collection
            </TabsTrigger>
          </TabsList>
        </Tabs>
        {scope === "collection" && (
          <Select
            value={shownCollectionId ?? ""}
            onValueChange={(collectionId) => dispatch(setManagerScope({ scope: "collection", collectionId }))}
          >
            <SelectTrigger className="h-8 w-[240px] max-w-[40vw]" aria-label="Collection">
              <Layers className="size-3.5 shrink-0" />
              <SelectValue placeholder="Select collection" />
            </SelectTrigger>
            <SelectContent>
              {collections.length === 0 ? (
                <p className="px-2 py-1.5 text-sm text-muted-foreground">No collections yet.</p>
              ) : (
                collections.map((collection) => (
                  <SelectItem key={collection.id} value={collection.id}>
                    {collection.name}
                  </SelectItem>
                ))
              )}
            </SelectContent>
          </Select>
        )}
        <p className="ml-auto hidden whitespace-nowrap text-xs text-muted-foreground sm:block">
          {"Use "}
          <code className="font-mono">{"{{variable}}"}</code>
          {" in URLs, headers, and body fields."}
        </p>
      </div>
      <div className="flex min-h-0 flex-1 flex-col md:flex-row">
        <div className="border-b border-border p-4 md:w-[250px] md:min-w-[220px] md:max-w-[280px] md:shrink-0 md:border-b-0 md:border-r">
          <EnvironmentList environments={shownList} collectionId={listCollectionId} />
        </div>
        <div className="min-h-0 min-w-0 flex-1">
          <EnvironmentEditor environment={inEditor} scope={scope} collectionId={listCollectionId} />
        </div>
      </div>
    </div>
  );
}
