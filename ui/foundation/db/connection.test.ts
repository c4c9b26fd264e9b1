// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { SqlDatabase, SqlValue } from "../host";

// A stand-in for the host's database: answers on a later task, like the real
// transport, so unguarded statements would interleave.
const host = vi.hoisted(() => ({
  log: [] as string[],
  // "> query" when a statement is sent, "< query" when it is answered.
  wire: [] as string[],
  loads: 0,
  missingColumns: new Set<string>(),
  failing: new Set<string>(),
}));

vi.mock("../host", () => {
  const answer = <T>(query: string, value: T) =>
    new Promise<T>((resolve, reject) => {
      host.wire.push(`> ${query}`);
      setTimeout(() => {
        host.log.push(query);
        host.wire.push(`< ${query}`);
        if ([...host.failing].some((text) => query.includes(text))) reject(`failed: ${query}`);
        else resolve(value);
      }, 0);
    });
  const columnsOf = (query: string) => {
    const table = /table_info\((\w+)\)/.exec(query)?.[1] ?? "";
    const all = ["scripts_json", "tags_json", "description", "headers_json", "variables_json", "post_response_vars_json", "auth_type", "auth_json", "presets_json"];
    return all.filter((name) => !host.missingColumns.has(`${table}.${name}`)).map((name) => ({ name }));
  };
  const db: SqlDatabase = {
    url: "sqlite:korvane.db",
    select: <T>(query: string, _values?: readonly SqlValue[]) => answer(query, (query.startsWith("PRAGMA") ? columnsOf(query) : []) as T[]),
    execute: (query: string) => answer(query, { rowsAffected: 0, lastInsertId: 0 }),
    close: () => Promise.resolve(true),
  };
  return {
    sqlClient: {
      loadDatabase: async () => {
        host.loads += 1;
        return db;
      },
    },
  };
});

const { getDb, withTransaction } = await import("./connection");

beforeEach(() => {
  host.log.length = 0;
  host.wire.length = 0;
  host.failing.clear();
});

describe("the page's database handle", () => {
  it("loads once for overlapping first calls and retries a failed repair on the next call", async () => {
    host.missingColumns.add("requests.tags_json");
    host.failing.add("ADD COLUMN tags_json");
    const [first, second] = await Promise.allSettled([getDb(), getDb()]);
    expect(first.status).toBe("rejected");
    expect(second.status).toBe("rejected");
    expect(host.loads).toBe(1);
    expect(host.log.filter((query) => query.includes("ADD COLUMN tags_json"))).toHaveLength(1);

    host.failing.clear();
    await getDb();
    expect(host.log.filter((query) => query.includes("ADD COLUMN tags_json"))).toHaveLength(2);
    host.log.length = 0;
    await getDb();
    expect(host.log).toEqual([]);
  });

  it("holds other statements back until a transaction ends", async () => {
    const db = await getDb();
    const transaction = withTransaction(async (tx) => {
      await tx.execute("UPDATE one");
      await tx.execute("UPDATE two");
      return "done";
    });
    // Sent after the transaction began, while it is still open.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const outside = db.execute("UPDATE outside");
    await expect(transaction).resolves.toBe("done");
    await outside;
    expect(host.log).toEqual(["BEGIN", "UPDATE one", "UPDATE two", "COMMIT", "UPDATE outside"]);
  });

  it("rolls a failed transaction back, passes its error on and keeps serving", async () => {
    const db = await getDb();
    host.failing.add("UPDATE bad");
    const failed = withTransaction(async (tx) => {
      await tx.execute("UPDATE good");
      await tx.execute("UPDATE bad");
    });
    await expect(failed).rejects.toBe("failed: UPDATE bad");
    await db.execute("UPDATE after");
    expect(host.log).toEqual(["BEGIN", "UPDATE good", "UPDATE bad", "ROLLBACK", "UPDATE after"]);
  });

  it("sends reads that follow each other together and keeps every other statement in its place", async () => {
    const db = await getDb();
    host.wire.length = 0;
    await Promise.all([
      db.select("SELECT a"),
      db.select("SELECT b"),
      db.execute("UPDATE c"),
      db.select("SELECT d"),
      db.select("SELECT e; DELETE FROM f"),
      db.select("SELECT g"),
    ]);
    expect(host.wire).toEqual([
      "> SELECT a",
      "> SELECT b",
      "< SELECT a",
      "< SELECT b",
      "> UPDATE c",
      "< UPDATE c",
      "> SELECT d",
      "< SELECT d",
      "> SELECT e; DELETE FROM f",
      "< SELECT e; DELETE FROM f",
      "> SELECT g",
      "< SELECT g",
    ]);
  });
});
