import { invoke } from "./core";

/** A value bound to one `?` placeholder. */
export type SqlValue = string | number | boolean | null;

/** What `execute` answers. */
export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** A handle on one database of the host's SQL service. */
export interface SqlDatabase {
  /** The database URL the handle was loaded with ("sqlite:korvane.db"). */
  readonly url: string;
  /** Runs a statement and gives its rows keyed by column name, in the order the statement yields them. */
  select<T = Record<string, unknown>>(query: string, values?: readonly SqlValue[]): Promise<T[]>;
  /** Runs a statement whose rows are not wanted. */
  execute(query: string, values?: readonly SqlValue[]): Promise<QueryResult>;
  /** Closes this window's connection to the database. */
  close(): Promise<boolean>;
}

/**
 * Loads a database through the host (creating the file and applying its
 * migrations on the first load) and gives a handle on it. All handles of one
 * window on one URL share the host's single connection, so statements run in
 * the order they were sent.
 */
export async function loadDatabase(url: string): Promise<SqlDatabase> {
  const loaded = await invoke<string>("plugin:sql|load", { db: url });
  const db = typeof loaded === "string" && loaded !== "" ? loaded : url;
  return {
    url: db,
    select: <T>(query: string, values: readonly SqlValue[] = []) =>
      invoke<T[]>("plugin:sql|select", { db, query, values: [...values] }),
    execute: (query: string, values: readonly SqlValue[] = []) =>
      invoke<QueryResult>("plugin:sql|execute", { db, query, values: [...values] }),
    close: () => invoke<boolean>("plugin:sql|close", { db }),
  };
}
