import type { RequestDraft } from "../../foundation/model";
import type { SchemaDocs } from "./schemaModel";

export const SCHEMA_CACHE_TTL_MS = 1_800_000;

export interface SchemaCacheEntry {
  /** The URL the introspection went to, substituted and with its parameters. */
  endpoint: string;
  fetchedAt: number;
  typeCount: number;
  docs: SchemaDocs;
  schemaJson: unknown;
}

// Page-wide and in memory only: every page load starts without schemas.
const schemaCache = new Map<string, SchemaCacheEntry>();

export function getCachedSchema(key: string, ttlMs: number = SCHEMA_CACHE_TTL_MS, now: number = Date.now()): SchemaCacheEntry | undefined {
  const entry = schemaCache.get(key);
  if (!entry) return undefined;
  if (now - entry.fetchedAt > ttlMs) {
    schemaCache.delete(key);
    return undefined;
  }
  return entry;
}

export function putCachedSchema(key: string, entry: Omit<SchemaCacheEntry, "fetchedAt">, now: number = Date.now()): SchemaCacheEntry {
  const stored: SchemaCacheEntry = { endpoint: entry.endpoint, fetchedAt: now, typeCount: entry.typeCount, docs: entry.docs, schemaJson: entry.schemaJson };
  schemaCache.set(key, stored);
  return stored;
}

/** Empties the cache; for tests. */
export function clearSchemaCache(): void {
  schemaCache.clear();
}

export function schemaCacheKey(url: string, authTag: string): string {
  return `${(url ?? "").trim()}::${authTag}`;
}

/** The auth type and its whole record, so a changed credential fetches anew. */
export function authCacheTag(draft: Pick<RequestDraft, "auth">): string {
  return `${draft.auth?.type ?? "none"}:${JSON.stringify(draft.auth ?? null)}`;
}

/**
 * The key the fetch stores under and the editor looks up with: the URL as
 * typed and the auth tag, both of which the editor holds.
 */
export function draftSchemaCacheKey(draft: Pick<RequestDraft, "url" | "auth">): string {
  return schemaCacheKey(draft.url, authCacheTag(draft));
}
