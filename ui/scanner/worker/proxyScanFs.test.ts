// @vitest-environment node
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

  it("asks for files wanted together, or announced, in batches of at most 512, each with its own answer", async () => {
    const batches: string[][] = [];
    const notices: string[] = [];
    const fs = createProxyScanFs(
      async () => {
        throw new Error("asked one by one");
      },
      notices,
      async (paths) => {
        batches.push(paths);
        return paths.map((path) =>
          path.endsWith("big.ts") ? { error: "Skipped large file (9 bytes): /p/big.ts", notice: "Skipped large file (9 bytes): /p/big.ts" } : path.endsWith("gone.ts") ? { error: "ENOENT" } : { text: `text of ${path}` },
        );
      },
    );
    const many = Array.from({ length: 600 }, (_, index) => `/p/f${index}.ts`);
    fs.preload!([...many, "/p/big.ts", "/p/unread-big.ts"]);
    const texts = await Promise.all(many.map((path) => fs.readFile(path)));
    expect(texts[599]).toBe("text of /p/f599.ts");
    expect(batches.map((batch) => batch.length)).toEqual([512, 90]);
    await expect(fs.readFile("/p/big.ts")).rejects.toThrow("Skipped large file");
    expect(await Promise.allSettled([fs.readFile("/p/a.ts"), fs.readFile("/p/gone.ts")])).toMatchObject([{ value: "text of /p/a.ts" }, { reason: { message: "ENOENT" } }]);
    expect(batches.slice(2)).toEqual([["/p/a.ts", "/p/gone.ts"]]);
    // A declined file is told only when a scanner reads it.
    expect(fs.notices!()).toEqual(["Skipped large file (9 bytes): /p/big.ts"]);
  });

  it("checks paths asked for together in batches of at most 512, each once per scan with its own answer, and lists each folder once", async () => {
    const asked: string[] = [];
    const batches: string[][] = [];
    const fs = createProxyScanFs(
      async (op, path) => {
        asked.push(`${op} ${path}`);
        return [{ name: "a.ts", isDirectory: false }];
      },
      [],
      undefined,
      async (paths) => {
        batches.push(paths);
        return paths.map((path) => (path.endsWith("refused") ? { error: "EACCES: outside the allowed folders" } : path.endsWith("0.py")));
      },
    );
    const many = Array.from({ length: 600 }, (_, index) => `/p/f${index}.py`);
    const answers = await Promise.all([...many, "/p/refused"].map((path) => fs.exists(path).catch((error: Error) => error.message)));
    expect(batches.map((batch) => batch.length)).toEqual([512, 89]);
    expect(answers.slice(0, 11)).toEqual([true, false, false, false, false, false, false, false, false, false, true]);
    expect(answers.at(-1)).toBe("EACCES: outside the allowed folders");
    // Asked again in the same scan: answered from the first answers.
    expect(await Promise.all([fs.exists("/p/f10.py"), fs.exists("/p/f11.py")])).toEqual([true, false]);
    await expect(fs.exists("/p/refused")).rejects.toThrow("EACCES");
    expect(await fs.readDir("/p")).toEqual(await fs.readDir("/p"));
    expect(batches).toHaveLength(2);
    expect(asked).toEqual(["readDir /p"]);
  });
});
