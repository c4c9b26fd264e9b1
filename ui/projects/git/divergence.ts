// The commits one tip reaches and the other does not, as `git rev-list
// --left-right A...B` counts them for `git status`: both histories are
// walked newest first, each commit marked with the sides that reach it, until
// every commit still to walk is reached from both. A merge is one commit of
// its own, and both sides' histories before the fork are left out.

/** What the walk needs of a commit: its parents and its committer time. */
export interface CommitLinks {
  parents: string[];
  timestamp: number;
}

export interface Divergence {
  /** Commits only the left tip reaches, newest first. */
  left: string[];
  /** Commits only the right tip reaches, newest first. */
  right: string[];
}

const LEFT = 1;
const RIGHT = 2;
const BOTH = LEFT | RIGHT;
// Commits reached from both sides walked past the point where the rest looks
// settled, as git does, so a commit dated before its parent is still found.
const SLOP = 5;

/**
 * Walks from `left` and `right` (either may be null: nothing on that side).
 * `limit` bounds how many commits are read; past it the lists hold what was
 * found so far.
 */
export async function divergence(readCommit: (oid: string) => Promise<CommitLinks>, left: string | null, right: string | null, limit = 10_000): Promise<Divergence> {
  const marks = new Map<string, number>();
  const times = new Map<string, number>();
  const parents = new Map<string, string[]>();
  // Newest first; an entry is walked with the marks its commit has by then.
  const queue: string[] = [];
  // How often each commit is queued, and how many queued entries are not reached from both sides yet.
  const queued = new Map<string, number>();
  let unsettled = 0;

  const mark = async (oid: string, side: number) => {
    const before = marks.get(oid) ?? 0;
    const after = before | side;
    if (after === before) return;
    marks.set(oid, after);
    if (after === BOTH) unsettled -= queued.get(oid) ?? 0;
    if (!times.has(oid)) {
      const links = await readCommit(oid);
      times.set(oid, links.timestamp);
      parents.set(oid, links.parents);
    }
    const time = times.get(oid)!;
    let at = 0;
    while (at < queue.length && times.get(queue[at]!)! >= time) at++;
    queue.splice(at, 0, oid);
    queued.set(oid, (queued.get(oid) ?? 0) + 1);
    if (after !== BOTH) unsettled++;
  };

  if (left) await mark(left, LEFT);
  if (right) await mark(right, RIGHT);
  let settled = 0;
  while (queue.length > 0 && times.size <= limit) {
    if (unsettled > 0) settled = 0;
    else if (settled++ >= SLOP) break;
    const oid = queue.shift()!;
    const side = marks.get(oid)!;
    queued.set(oid, queued.get(oid)! - 1);
    if (side !== BOTH) unsettled--;
    for (const parent of parents.get(oid)!) await mark(parent, side);
  }

  const only = (side: number) =>
    [...marks]
      .filter(([, marked]) => marked === side)
      .map(([oid]) => oid)
      .sort((a, b) => times.get(b)! - times.get(a)!);
  return { left: only(LEFT), right: only(RIGHT) };
}
