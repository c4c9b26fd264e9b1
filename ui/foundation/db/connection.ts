import { sqlClient, type QueryResult, type SqlDatabase, type SqlValue } from "../host";
import { DATABASE_URL } from "./constants";

/*
 * The page keeps one handle on the database. Every statement sent through it
 * waits its turn in one queue, and a transaction holds the queue from BEGIN to
 * COMMIT: all of a window's handles share one host connection, so a statement
 * slipping in between would otherwise land inside another operation's
 * transaction (and be rolled back with it). Reads that follow each other in
 * the queue go out together, since their order changes nothing; the boot's
 * loads then cost one round trip instead of one each.
 */

const settle = () => undefined;

class StatementQueue {
  // Settles once everything queued so far has.
  private tail: Promise<unknown> = Promise.resolve();
  // What the reads at the end of the queue wait for: the last entry that was not a read.
  private beforeReads: Promise<unknown> = Promise.resolve();

  /** Runs `work` once everything queued before it has finished. */
  run<T>(work: () => Promise<T>): Promise<T> {
    const result = this.tail.then(work);
    this.tail = result.then(settle, settle);
    this.beforeReads = this.tail;
    return result;
  }

  /** Runs a read beside the reads queued right before it, after everything else queued before it. */
  read<T>(work: () => Promise<T>): Promise<T> {
    const result = this.beforeReads.then(work);
    this.tail = Promise.all([this.tail, result.then(settle, settle)]);
    return result;
  }
}

// One SELECT and nothing after it: a statement that cannot change the database.
const READ_ONLY = /^\s*SELECT\b[^;]*;?\s*$/i;

const queue = new StatementQueue();
let loading: Promise<{ raw: SqlDatabase; queued: SqlDatabase }> | null = null;

function queuedHandle(raw: SqlDatabase): SqlDatabase {
  return {
    url: raw.url,
    select: <T>(query: string, values?: readonly SqlValue[]) =>
      READ_ONLY.test(query) ? queue.read(() => raw.select<T>(query, values)) : queue.run(() => raw.select<T>(query, values)),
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

// What the repairs look after, read in one statement: the columns of the
// three tables and the cookie indexes, by name.
const COOKIE_INDEXES = ["idx_cookies_workspace_domain_name_path", "idx_cookies_domain", "idx_cookies_workspace"] as const;
const DROPPED_COOKIE_INDEX = "idx_cookies_domain_name_path";
const SCHEMA_PROBE_SQL =
  "SELECT m.type AS type, m.name AS name, c.name AS column_name FROM sqlite_master AS m " +
  "LEFT JOIN pragma_table_info(m.name) AS c ON m.type = 'table' " +
  `WHERE m.name IN ('requests', 'collections', 'cookies', '${DROPPED_COOKIE_INDEX}', ${COOKIE_INDEXES.map((name) => `'${name}'`).join(", ")})`;

interface StoredSchema {
  /** "table.column" for each column of the tables read. */
  columns: Set<string>;
  indexes: Set<string>;
}

const probes = new WeakMap<SqlDatabase, Promise<StoredSchema>>();

/** The stored schema as far as the repairs care, read once per handle; a failed read is tried again. */
function storedSchema(db: SqlDatabase): Promise<StoredSchema> {
  let probe = probes.get(db);
  if (!probe) {
    probe = db.select<{ type: string; name: string; column_name: string | null }>(SCHEMA_PROBE_SQL).then((rows) => {
      const schema: StoredSchema = { columns: new Set(), indexes: new Set() };
      for (const row of rows) {
        if (row.type === "index") schema.indexes.add(row.name);
        else if (row.column_name !== null) schema.columns.add(`${row.name}.${row.column_name}`);
      }
      return schema;
    });
    probes.set(db, probe);
    probe.catch(() => probes.delete(db));
  }
  return probe;
}

let repaired = false;
let repairing: Promise<void> | null = null;

/**
 * Adds the columns an older schema lacks. Does its work once per page, and
 * only when one read of the schema shows a column missing; a failure leaves
 * the page unrepaired, and the next call starts again.
 */
export function repairSchema(db: SqlDatabase): Promise<void> {
  if (repaired) return Promise.resolve();
  // Overlapping first calls share one run, so no column is added twice.
  repairing ??= (async () => {
    try {
      const { columns } = await storedSchema(db);
      if (REPAIRED_COLUMNS.some(([table, column]) => !columns.has(`${table}.${column}`))) {
        for (const [table, column, definition] of REPAIRED_COLUMNS) {
          if (!(await hasColumn(db, table, column))) {
            await db.execute(`ALTER TABLE ${table} ADD COLUMN ${column} ${definition}`);
          }
        }
      }
      repaired = true;
    } finally {
      repairing = null;
    }
  })();
  return repairing;
}

/** Whether the cookie table, its workspace column and its indexes are those of the current schema. */
export async function cookieSchemaIsCurrent(db: SqlDatabase): Promise<boolean> {
  const { columns, indexes } = await storedSchema(db);
  return columns.has("cookies.workspace_id") && !indexes.has(DROPPED_COOKIE_INDEX) && COOKIE_INDEXES.every((name) => indexes.has(name));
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
