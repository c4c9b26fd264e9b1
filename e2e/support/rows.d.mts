/** A folder row: a collection when `parent` is null. Its name is its id. */
export function folderRow(id: string, parent: string | null, sortOrder: number): string;

/** A request row in `folder` with no headers, parameters, body or auth, and the scripts given (none by default). */
export function requestRow(
  id: string,
  folder: string,
  fields?: { name?: string; method?: string; url?: string; sortOrder?: number; scripts?: { preRequest?: string; postResponse?: string; tests?: string } },
): string;
