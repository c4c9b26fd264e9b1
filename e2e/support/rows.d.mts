/** A folder row: a collection when `parent` is null. Its name is its id. */
export function folderRow(id: string, parent: string | null, sortOrder: number): string;

/** A request row in `folder` with no headers, parameters, body, auth or scripts. */
export function requestRow(id: string, folder: string, fields?: { name?: string; method?: string; url?: string; sortOrder?: number }): string;
