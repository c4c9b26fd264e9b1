export type Row = Record<string, unknown>;

/** Feeds `sql` to the sqlite3 shell on `file` and gives what it printed; throws on the first failing statement. */
export function sqliteShell(file: string, sql: string, flags?: string[]): string;
/** Runs `sql` on `file`; gives the rows it printed as JSON records. */
export function sqliteRows(file: string, sql: string): Row[];
