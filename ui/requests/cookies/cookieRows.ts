import { cookieSchemaIsCurrent, DEFAULT_WORKSPACE_ID, ensureCookieSchema, getDb, type SqlDatabase } from "../../foundation/db";
import { newId } from "../../foundation/model";
import { normalizeCookie, normalizeCookieDomain } from "./cookieRules";
import type { CookieInput, CookieRecord, CookieSameSite } from "./cookieTypes";

export const COOKIE_DOMAIN_REQUIRED = "Cookie domain is required";
export const COOKIE_NAME_REQUIRED = "Cookie name is required";

export interface CookieRow {
  id: string;
  domain: string;
  name: string;
  value: string;
  path: string;
  expires: string | null;
  secure: number;
  http_only: number;
  same_site: string | null;
  created_at: string;
  updated_at: string;
  workspace_id?: string | null;
}

let schemaReady = false;

/**
 * The page's database handle with the cookie table in place. Until that has
 * once succeeded, each call reads the schema (once per page) and repairs the
 * table when it is not the current one.
 */
export async function getCookieDb(): Promise<SqlDatabase> {
  // The page's one handle: its statements share the queue that keeps them out of other operations' transactions.
  const db = await getDb();
  if (!schemaReady) {
    if (!(await cookieSchemaIsCurrent(db))) await ensureCookieSchema(db);
    schemaReady = true;
  }
  return db;
}

const SAME_SITE_VALUES: readonly string[] = ["Strict", "Lax", "None"];

export function cookieRowToRecord(row: CookieRow): CookieRecord {
  return {
    id: row.id,
    domain: row.domain,
    name: row.name,
    value: row.value,
    path: row.path,
    expires: row.expires ?? null,
    secure: Number(row.secure) === 1,
    httpOnly: Number(row.http_only) === 1,
    sameSite: row.same_site !== null && SAME_SITE_VALUES.includes(row.same_site) ? (row.same_site as CookieSameSite) : null,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
    workspaceId: row.workspace_id || DEFAULT_WORKSPACE_ID,
  };
}

export async function listCookies(workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<CookieRecord[]> {
  const db = await getCookieDb();
  const rows = await db.select<CookieRow>("SELECT * FROM cookies WHERE workspace_id = ? ORDER BY domain ASC, name ASC", [workspaceId]);
  return rows.map(cookieRowToRecord);
}

const flag = (value: boolean) => (value ? 1 : 0);

/** Stores a cookie of the workspace: updates its row (by id, else by domain, name and path) or adds one. */
export async function upsertCookie(input: CookieInput, workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<CookieRecord> {
  const domain = normalizeCookieDomain(input.domain);
  const name = input.name.trim();
  const path = input.path?.trim() || "/";
  const workspace = input.workspaceId ?? workspaceId;
  if (!domain) throw new Error(COOKIE_DOMAIN_REQUIRED);
  if (!name) throw new Error(COOKIE_NAME_REQUIRED);

  const db = await getCookieDb();
  // By id only within the workspace, so a stale id can never move another workspace's cookie.
  const existing = input.id
    ? await db.select<CookieRow>("SELECT * FROM cookies WHERE id = ? AND workspace_id = ? LIMIT 1", [input.id, workspace])
    : await db.select<CookieRow>("SELECT * FROM cookies WHERE workspace_id = ? AND domain = ? AND name = ? AND path = ? LIMIT 1", [
        workspace,
        domain,
        name,
        path,
      ]);
  const row = existing[0];
  const record: CookieRecord = {
    ...normalizeCookie({ ...input, domain, name, path }, row?.id ?? input.id ?? newId()),
    workspaceId: workspace,
  };

  if (row) {
    record.createdAt = row.created_at;
    await db.execute(
      "UPDATE cookies SET domain = ?, name = ?, value = ?, path = ?, expires = ?, secure = ?, http_only = ?, same_site = ?, updated_at = ?, workspace_id = ? " +
        "WHERE id = ? AND workspace_id = ?",
      [record.domain, record.name, record.value, record.path, record.expires, flag(record.secure), flag(record.httpOnly), record.sameSite, record.updatedAt, workspace, record.id, workspace],
    );
    return record;
  }

  // A row another operation added since the lookup is updated in place, never failed on or lost.
  const stored = await db.select<CookieRow>(
    "INSERT INTO cookies (id, domain, name, value, path, expires, secure, http_only, same_site, created_at, updated_at, workspace_id) " +
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) " +
      "ON CONFLICT(workspace_id, domain, name, path) DO UPDATE SET value = excluded.value, expires = excluded.expires, " +
      "secure = excluded.secure, http_only = excluded.http_only, same_site = excluded.same_site, updated_at = excluded.updated_at " +
      "RETURNING *",
    [
      record.id,
      record.domain,
      record.name,
      record.value,
      record.path,
      record.expires,
      flag(record.secure),
      flag(record.httpOnly),
      record.sameSite,
      record.createdAt,
      record.updatedAt,
      workspace,
    ],
  );
  return stored[0] ? cookieRowToRecord(stored[0]) : record;
}

export async function deleteCookie(id: string): Promise<void> {
  const db = await getCookieDb();
  await db.execute("DELETE FROM cookies WHERE id = ?", [id]);
}

export async function deleteCookiesByDomain(domain: string, workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<void> {
  const db = await getCookieDb();
  await db.execute("DELETE FROM cookies WHERE workspace_id = ? AND domain = ?", [workspaceId, normalizeCookieDomain(domain)]);
}

/** Empties one workspace's jar, or every jar without an id. */
export async function clearCookies(workspaceId?: string): Promise<void> {
  const db = await getCookieDb();
  if (workspaceId === undefined) await db.execute("DELETE FROM cookies");
  else await db.execute("DELETE FROM cookies WHERE workspace_id = ?", [workspaceId]);
}
