import { memo, useCallback, useDeferredValue, useMemo, useRef } from "react";
import { methodClassName, type RequestRecord } from "../../foundation/model";
import { openRequest, useAppDispatch, useAppSelector, warnOnFailure } from "../../foundation/store";
import { cn } from "../../foundation/kit";
import { prepareRequestSearch, requestSearchFilter, toRequestSearchItems, type RequestSearchItem } from "./search";
import { VirtualList } from "../../foundation/kit";

export const NO_MATCHES = "No requests match.";
export const NO_REQUESTS = "No requests in this project.";
/**
 * Up to this many requests the list is filtered in the keystroke's own render
 * (a few milliseconds), so it shows in the same frame as the typed text; above
 * it the list follows a deferred copy of the text, so typing is not held up.
 */
export const FILTER_IN_KEYSTROKE_UP_TO = 50_000;

const SearchResultRow = memo(function SearchResultRow({ item, onOpen }: { item: RequestSearchItem; onOpen(id: string): void }) {
  return (
    <button
      type="button"
      data-request-search-item={item.id}
      title={`${item.method} ${item.url}`}
      className="flex h-8 w-full items-center gap-2 px-2 text-left text-sm hover:bg-accent"
      onClick={() => onOpen(item.id)}
    >
      <span className={cn("w-14 shrink-0 font-mono text-[10px] font-bold", methodClassName(item.method))}>{item.method}</span>
      <span className="min-w-0 flex-1 truncate">{item.name}</span>
      {item.folderPath !== "" && <span className="max-w-[40%] truncate text-[10px] text-muted-foreground">{item.folderPath}</span>}
    </button>
  );
});

const itemKey = (item: RequestSearchItem) => item.id;

export function RequestSearchResults({ searchText }: { searchText: string }) {
  const dispatch = useAppDispatch();
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  const immediate = requests.length <= FILTER_IN_KEYSTROKE_UP_TO;
  // A constant while the filter runs in the keystroke, so nothing is deferred then.
  const deferredText = useDeferredValue(immediate ? "" : searchText);
  const filterText = immediate ? searchText : deferredText;
  const filter = useMemo(() => requestSearchFilter(prepareRequestSearch(toRequestSearchItems(requests, folders))), [requests, folders]);
  const shown = useMemo(() => filter(filterText), [filter, filterText]);
  const records = useRef<readonly RequestRecord[]>(requests);
  records.current = requests;

  const onOpen = useCallback(
    (id: string) => {
      const record = records.current.find((candidate) => candidate.id === id);
      if (record) void dispatch(openRequest({ savedRequest: record })).then(warnOnFailure);
    },
    [dispatch],
  );
  const renderRow = useCallback((item: RequestSearchItem) => <SearchResultRow item={item} onOpen={onOpen} />, [onOpen]);

  return (
    <VirtualList
      items={shown}
      rowHeight={32}
      itemKey={itemKey}
      renderRow={renderRow}
      empty={<p className="p-4 text-center text-xs text-muted-foreground">{searchText.trim() !== "" ? NO_MATCHES : NO_REQUESTS}</p>}
    />
  );
}
