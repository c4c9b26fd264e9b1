import { describe, expect, it } from "vitest";
import { basenamePosix, createProxyScanFs, joinPosix } from "./proxyScanFs";

describe("paths in the worker", () => {
  it.each([
    [["/project", "src"], "/project/src"],
    [["/project/", "/abs"], "/abs"],
    [["/project//", "a", "", "b/"], "/project/a/b"],
    [["/"], "/"],
    [["relative", "x.ts"], "relative/x.ts"],
  ])("joins %j as %s", (parts, joined) => {
    expect(joinPosix(...parts)).toBe(joined);
  });

  it("names the last part, a long run of trailing slashes included", () => {
    expect(basenamePosix("/a/b.ts")).toBe("b.ts");
    expect(basenamePosix(`/a/dir${"/".repeat(50_000)}`)).toBe("dir");
  });
});

describe("the worker's file access", () => {
  it("asks the page for a file once per scan, a failed read included", async () => {
    const asked: string[] = [];
    const fs = createProxyScanFs(async (op, path) => {
      asked.push(`${op} ${path}`);
      if (path.endsWith("gone.ts")) throw new Error("ENOENT");
      return op === "exists" ? true : "text";
    });
    expect(await fs.readFile("/p/a.ts")).toBe("text");
    expect(await fs.readFile("/p/a.ts")).toBe("text");
    await expect(fs.readFile("/p/gone.ts")).rejects.toThrow("ENOENT");
    await expect(fs.readFile("/p/gone.ts")).rejects.toThrow("ENOENT");
    expect(await fs.exists("/p")).toBe(true);
    expect(asked).toEqual(["readFile /p/a.ts", "readFile /p/gone.ts", "exists /p"]);
  });
});
