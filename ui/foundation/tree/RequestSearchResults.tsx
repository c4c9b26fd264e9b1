import { useDeferredValue, useMemo } from "react";
import { methodClassName, type RequestRecord } from "../model";
import { openRequest, useAppDispatch, useAppSelector } from "../store";
import { cn } from "../kit";
import { filterRequestSearchItems, toRequestSearchItems, type RequestSearchItem } from "./search";
import { VirtualList } from "./VirtualList";

export const NO_MATCHES = "No requests match.";
export const NO_REQUESTS = "No requests in this project.";

export function RequestSearchResults({ searchText }: { searchText: string }) {
  const dispatch = useAppDispatch();
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  // Filtering many requests must not hold up typing.
  const deferredText = useDeferredValue(searchText);
  const items = useMemo(() => toRequestSearchItems(requests, folders), [requests, folders]);
  const shown = useMemo(() => filterRequestSearchItems(items, deferredText), [items, deferredText]);
  const byId = useMemo(() => new Map<string, RequestRecord>(requests.map((request) => [request.id, request])), [requests]);

  const renderRow = (item: RequestSearchItem) => (
    <button
      type="button"
      data-request-search-item={item.id}
      title={`${item.method} ${item.url}`}
      className="flex h-8 w-full items-center gap-2 px-2 text-left text-sm hover:bg-accent"
      onClick={() => {
        const record = byId.get(item.id);
        if (record) void dispatch(openRequest({ savedRequest: record }));
      }}
    >
      <span className={cn("w-14 shrink-0 font-mono text-[10px] font-bold", methodClassName(item.method))}>{item.method}</span>
      <span className="min-w-0 flex-1 truncate">{item.name}</span>
      {item.folderPath !== "" && <span className="max-w-[40%] truncate text-[10px] text-muted-foreground">{item.folderPath}</span>}
    </button>
  );

  return (
    <VirtualList
      items={shown}
      rowHeight={32}
      itemKey={(item) => item.id}
      renderRow={renderRow}
      empty={<p className="p-4 text-center text-xs text-muted-foreground">{searchText.trim() !== "" ? NO_MATCHES : NO_REQUESTS}</p>}
    />
  );
}
