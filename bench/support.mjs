// What the page benchmarks share beyond e2e/support (the serve host, korvane.db,
// chromium and a booted page): the median of their runs, and the project
// benchmarks' baselines in Node's own fs.
import { open, readdir, readFile, rename } from "node:fs/promises";
import { join } from "node:path";

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Writes a file the way the host does: a temporary file beside it, synced, renamed over it. */
export async function nodeAtomicWrite(path, text) {
  const temporary = join(path, "..", `.${path.split("/").at(-1)}.tmp-node00`);
  const file = await open(temporary, "w");
  await file.writeFile(text);
  await file.sync();
  await file.close();
  await rename(temporary, path);
}

/** Lists, reads and parses every request file of a workspace folder; gives how many. */
export async function nodeReadRequests(workspace) {
  let count = 0;
  const visit = async (folder) => {
    for (const entry of await readdir(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) await visit(path);
      else if (entry.name.endsWith(".zelk")) {
        JSON.parse(await readFile(path, "utf8"));
        count += 1;
      }
    }
  };
  await visit(join(workspace, "collections"));
  return count;
}
