import { sqlClient, type QueryResult, type SqlDatabase, type SqlValue } from "../host";
import { DATABASE_URL } from "./constants";

/*
 * The page keeps one handle on the database. Every statement sent through it
 * waits its turn in one queue, and a transaction holds the queue from BEGIN to
 * COMMIT: all of a window's handles share one host connection, so a statement
 * slipping in between would otherwise land inside another operation's
 * transaction (and be rolled back with it).
 */

class StatementQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(work: () => Promise<T>): Promise<T> {
    const result = this.tail.then(work);
    this.tail = result.catch(() => undefined);
    return result;
  }
}

const queue = new StatementQueue();
let loading: Promise<{ raw: SqlDatabase; queued: SqlDatabase }> | null = null;

function queuedHandle(raw: SqlDatabase): SqlDatabase {
  return {
    url: raw.url,
    select: <T>(query: string, values?: readonly SqlValue[]) => queue.run(() => raw.select<T>(query, values)),
    execute: (query: string, values?: readonly SqlValue[]): Promise<QueryResult> => queue.run(() => raw.execute(query, values)),
    close: () => queue.run(() => raw.close()),
  };
}

function loadMainHandle(): Promise<{ raw: SqlDatabase; queued: SqlDatabase }> {
  if (!loading) {
    loading = sqlClient.loadDatabase(DATABASE_URL).then(
      (raw) => ({ raw, queued: queuedHandle(raw) }),
      (reason: unknown) => {
        // A failed load is tried again by the next caller.
        loading = null;
        throw reason;
      },
    );
  }
  return loading;
}

/** The page's handle on the database, loaded once; the schema is repaired before it is handed out. */
export async function getDb(): Promise<SqlDatabase> {
  const { queued } = await loadMainHandle();
  await repairSchema(queued);
  return queued;
}

/**
 * Runs `work` inside one transaction on the page's handle: BEGIN, then
 * COMMIT, or ROLLBACK when `work` (or the COMMIT) fails, so a failure leaves
 * nothing half done. `work` gets a handle that bypasses the queue; it must
 * not call `getDb`-based operations, which would wait for it forever.
 */
export async function withTransaction<T>(work: (db: SqlDatabase) => Promise<T>): Promise<T> {
  await getDb();
  const { raw } = await loadMainHandle();
  return queue.run(async () => {
    await raw.execute("BEGIN");
    let result: T;
    try {
      result = await work(raw);
      await raw.execute("COMMIT");
    } catch (reason) {
      await raw.execute("ROLLBACK").catch(() => undefined);
      throw reason;
    }
    return result;
  });
}

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** Whether `table` has a column named `column`. */
export async function hasColumn(db: SqlDatabase, table: string, column: string): Promise<boolean> {
  // A table name cannot be bound as a value, so only plain identifiers reach the statement.
  if (!IDENTIFIER.test(table)) throw new Error(`Not a table name: ${JSON.stringify(table)}`);
  const rows = await db.select<{ name?: unknown }>(`PRAGMA table_info(${table})`);
  return rows.some((row) => row.name === column);
}

const EMPTY_SCRIPTS_JSON = `{"preRequest":"","postResponse":"","tests":""}`;

// Columns an older schema may lack, in the order they are added.
const REPAIRED_COLUMNS: ReadonlyArray<readonly [table: string, column: string, definition: string]> = [
  ["requests", "scripts_json", `TEXT NOT NULL DEFAULT '${EMPTY_SCRIPTS_JSON}'`],
  ["requests", "tags_json", "TEXT NOT NULL DEFAULT '[]'"],
  ["collections", "description", "TEXT NOT NULL DEFAULT ''"],
  ["collections", "headers_json", "TEXT NOT NULL DEFAULT '[]'"],
  ["collections", "variables_json", "TEXT NOT NULL DEFAULT '[]'"],
  ["collections", "post_response_vars_json", "TEXT NOT NULL DEFAULT '[]'"],
  ["collections", "auth_type", "TEXT NOT NULL DEFAULT 'none'"],
  ["collections", "auth_json", `TEXT NOT NULL DEFAULT '{"type":"none"}'`],
  ["collections", "scripts_json", `TEXT NOT NULL DEFAULT '${EMPTY_SCRIPTS_JSON}'`],
  ["collections", "presets_json", "TEXT NOT NULL DEFAULT '{}'"],
];

let repaired = false;
let repairing: Promise<void> | null = null;

/**
 * Adds the columns an older schema lacks. Does its work once per page; a
 * failure leaves the page unrepaired, and the next call starts again.
 */
export function repairSchema(db: SqlDatabase): Promise<void> {
  if (repaired) return Promise.resolve();
  // Overlapping first calls share one run, so no column is added twice.
  repairing ??= (async () => {
    try {
      for (const [table, column, definition] of REPAIRED_COLUMNS) {
        if (!(await hasColumn(db, table, column))) {
          await db.execute(`ALTER TABLE ${table} ADD COLUMN ${column} ${definition}`);
        }
      }
      repaired = true;
    } finally {
      repairing = null;
    }
  })();
  return repairing;
}

/**
 * Gives a database on which the cookie migrations are missing, or only the
 * first ran, the cookie table and indexes of the current schema. Changes
 * nothing on a fully migrated database.
 */
export async function ensureCookieSchema(db: SqlDatabase): Promise<void> {
  await db.execute(
    "CREATE TABLE IF NOT EXISTS cookies (" +
      [
        "id TEXT PRIMARY KEY NOT NULL",
        "domain TEXT NOT NULL",
        "name TEXT NOT NULL",
        "value TEXT NOT NULL",
        "path TEXT NOT NULL DEFAULT '/'",
        "expires TEXT",
        "secure INTEGER NOT NULL DEFAULT 0",
        "http_only INTEGER NOT NULL DEFAULT 0",
        "same_site TEXT",
        "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL",
        "workspace_id TEXT NOT NULL DEFAULT 'default-workspace'",
      ].join(", ") +
      ")",
  );
  // Fails when the column exists already, which is the usual case.
  await db.execute("ALTER TABLE cookies ADD COLUMN workspace_id TEXT NOT NULL DEFAULT 'default-workspace'").catch(() => undefined);
  await db.execute("DROP INDEX IF EXISTS idx_cookies_domain_name_path");
  await db.execute("CREATE UNIQUE INDEX IF NOT EXISTS idx_cookies_workspace_domain_name_path ON cookies (workspace_id, domain, name, path)");
  await db.execute("CREATE INDEX IF NOT EXISTS idx_cookies_domain ON cookies (domain)");
  await db.execute("CREATE INDEX IF NOT EXISTS idx_cookies_workspace ON cookies (workspace_id)");
}
