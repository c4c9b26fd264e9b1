import { describe, expect, it } from "vitest";
import { divergence } from "./divergence";

// A history written as "commit:time:parent,parent" entries.
function history(...entries: string[]) {
  const commits = new Map(
    entries.map((entry) => {
      const [oid, time, parents] = entry.split(":");
      return [oid!, { timestamp: Number(time), parents: parents ? parents.split(",") : [] }];
    }),
  );
  const read: string[] = [];
  const readCommit = async (oid: string) => {
    read.push(oid);
    const commit = commits.get(oid);
    if (!commit) throw new Error(`no commit ${oid}`);
    return commit;
  };
  return { readCommit, read };
}

describe("the commits one tip reaches and the other does not", () => {
  it.each([
    ["the same tip", ["a:1"], "a", "a", [], []],
    ["ahead", ["a:1", "b:2:a", "c:3:b"], "c", "a", ["c", "b"], []],
    ["behind", ["a:1", "b:2:a"], "a", "b", [], ["b"]],
    ["apart on both sides", ["a:1", "l:2:a", "r1:3:a", "r2:4:r1"], "l", "r2", ["l"], ["r2", "r1"]],
    // The merge and the local commit are ahead, whatever their times say about the remote's.
    ["merged the remote's commits", ["a:1", "l:2:a", "r1:3:a", "r2:4:r1", "m:5:l,r2"], "m", "r2", ["m", "l"], []],
    ["the remote merged ours", ["a:1", "l:2:a", "r:3:a", "m:4:r,l"], "l", "m", [], ["m", "r"]],
    ["no history in common", ["a:1", "b:2:a", "x:3", "y:4:x"], "b", "y", ["b", "a"], ["y", "x"]],
    ["nothing on the left: every commit of the right", ["a:1", "b:2:a"], null, "b", [], ["b", "a"]],
    // A commit dated before its parent is still found in common.
    ["a clock that went back", ["a:10", "b:1:a", "c:2:b", "l:20:c", "r:21:c"], "l", "r", ["l"], ["r"]],
  ])("%s", async (_, entries, left, right, ahead, behind) => {
    const { readCommit } = history(...entries);
    expect(await divergence(readCommit, left, right)).toEqual({ left: ahead, right: behind });
  });

  it("reads the histories only down to where they meet", async () => {
    const long = Array.from({ length: 200 }, (_, i) => `c${i}:${i}${i > 0 ? `:c${i - 1}` : ""}`);
    const { readCommit, read } = history(...long, "l:300:c199", "r:301:c199");
    expect(await divergence(readCommit, "l", "r")).toEqual({ left: ["l"], right: ["r"] });
    expect(read.length).toBeLessThan(12);
  });

  it("stops at the limit with what it found so far", async () => {
    const long = Array.from({ length: 50 }, (_, i) => `c${i}:${i}${i > 0 ? `:c${i - 1}` : ""}`);
    const { readCommit, read } = history(...long);
    const { left, right } = await divergence(readCommit, null, "c49", 10);
    expect(left).toEqual([]);
    expect(right.length).toBeGreaterThanOrEqual(10);
    expect(read.length).toBeLessThanOrEqual(12);
  });
});
