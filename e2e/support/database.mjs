// A host's database files read and written with the sqlite3 shell, the way a
// user with the shell would see them.
import { execFileSync } from "node:child_process";

/** Feeds `sql` to the sqlite3 shell on `file` and gives what it printed; throws on the first failing statement. */
export function sqliteShell(file, sql, flags = []) {
  return execFileSync("sqlite3", ["-bail", ...flags, file], { input: sql, encoding: "utf8", maxBuffer: 1 << 30 });
}

/** Runs `sql` on `file`; gives the rows it printed as JSON records. */
export function sqliteRows(file, sql) {
  const output = sqliteShell(file, sql, ["-json"]).trim();
  return output === "" ? [] : JSON.parse(output);
}
