import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";

type Calls = Array<{ cmd: string; args: Record<string, unknown> }>;

async function loadWithHost(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
  const calls: Calls = [];
  vi.resetModules();
  installFakeBridge({
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
  });
  const fs = await import(".");
  return { fs, calls };
}

afterEach(() => removeFakeBridge());

describe("path functions", () => {
  let fs: typeof import(".");
  beforeEach(async () => {
    fs = await import(".");
  });

  it.each([
    [["/home/u", "/x/"], "/home/u/x"],
    [["C:"], "C:"],
    [["C:\\Users\\me", "korvane"], "C:/Users/me/korvane"],
    [[], ""],
    [["", ""], ""],
    [["a//b", "c\\d"], "a/b/c/d"],
    [["\\\\server\\share", "x"], "/server/share/x"],
  ])("join(%j) is %j", (parts, expected) => {
    expect(fs.join(...parts)).toBe(expected);
  });

  it.each([
    ["C:/a", "C:/"],
    ["C:", "C:"],
    ["/a", "/"],
    ["a", ""],
    ["a/b/", "a/b"],
    ["/p/korvane/x.zelk", "/p/korvane"],
  ])("dirname(%j) is %j", (path, expected) => {
    expect(fs.dirname(path)).toBe(expected);
  });

  it("takes the last segment and the relative way between two paths", () => {
    expect(fs.basename("/p/korvane/")).toBe("korvane");
    expect(fs.basename("")).toBe("");
    expect(fs.relative("/p/a/b", "/p/a/b")).toBe(".");
    expect(fs.relative("/p/a/b", "/p/c")).toBe("../../c");
    expect(fs.relative("/p/A", "/p/a")).toBe("../a");
  });
});

describe("the operation queue", () => {
  it("runs one operation at a time in call order, a failure not stopping the chain", async () => {
    const { enqueue } = await import(".");
    const events: string[] = [];
    let releaseFirst!: () => void;
    const first = enqueue(
      () =>
        new Promise<string>((resolve) => {
          events.push("first starts");
          releaseFirst = () => resolve("first");
        }),
    );
    const second = enqueue(async () => {
      events.push("second starts");
      throw new Error("second fails");
    });
    const third = enqueue(async () => {
      events.push("third starts");
      return "third";
    });
    await vi.waitFor(() => expect(events).toEqual(["first starts"]));
    releaseFirst();
    await expect(first).resolves.toBe("first");
    await expect(second).rejects.toThrow("second fails");
    await expect(third).resolves.toBe("third");
    expect(events).toEqual(["first starts", "second starts", "third starts"]);
  });
});

describe("batches of the project's file system", () => {
  const written = (calls: Calls) => calls.filter((call) => call.cmd === "plugin:fs|write_text_files").map((call) => (call.args.files as Array<{ path: string }>).map((file) => file.path));

  it("splits many files into calls of at most 512 files and about 8 MiB, keeping their order", async () => {
    const { fs, calls } = await loadWithHost((_cmd, args) => (args.files as unknown[]).map(() => null));
    const files = Array.from({ length: 1100 }, (_, index) => ({ path: `/w/${index}.zelk`, text: index === 600 ? "x".repeat(9 << 20) : "{}" }));
    await fs.createHostGitNativeFs().writeFiles(files);
    const batches = written(calls);
    expect(batches.map((batch) => batch.length)).toEqual([512, 88, 1, 499]);
    expect(batches.flat()).toEqual(files.map((file) => file.path));
  });

  it("writes a path named twice once, with its last text, as one write after another would leave it", async () => {
    const { fs, calls } = await loadWithHost((_cmd, args) => (args.files as unknown[]).map(() => null));
    await fs.createHostGitNativeFs().writeFiles([{ path: "/w/a", text: "1" }, { path: "/w/b", text: "2" }, { path: "/w/a", text: "3" }]);
    expect(calls.map((call) => call.args.files)).toEqual([[{ path: "/w/b", data: "2" }, { path: "/w/a", data: "3" }]]);
  });

  it("fails with the first file the host did not write", async () => {
    const { fs } = await loadWithHost(() => [null, "ENOSPC: No space left on device", "EACCES: Permission denied"]);
    const files = ["/w/a", "/w/b", "/w/c"].map((path) => ({ path, text: "" }));
    await expect(fs.createHostGitNativeFs().writeFiles(files)).rejects.toBe("ENOSPC: No space left on device");
  });

  it("reads texts in order, without a byte-order mark, and reads bytes of a file that is not UTF-8", async () => {
    const { fs, calls } = await loadWithHost((cmd) => {
      if (cmd === "plugin:fs|read_file") return [0x63, 0x61, 0x66, 0xe9];
      return [{ text: "\ufeff{\"a\":1}" }, { error: "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset 3)" }, { text: "" }];
    });
    await expect(fs.createHostGitNativeFs().readFiles(["/w/a", "/w/b", "/w/c"])).resolves.toEqual(['{"a":1}', "caf\ufffd", ""]);
    expect(calls.map((call) => call.cmd)).toEqual(["plugin:fs|read_text_files", "plugin:fs|read_file"]);
    expect(calls[1]!.args).toEqual({ path: "/w/b", options: { encoding: "base64" } });
  });

  it("fails a read with the first file's own failure", async () => {
    const { fs } = await loadWithHost(() => [{ text: "" }, { error: "ENOENT: No such file or directory" }]);
    await expect(fs.createHostGitNativeFs().readFiles(["/w/a", "/w/b"])).rejects.toBe("ENOENT: No such file or directory");
  });
});

describe("failures of the git library's file system", () => {
  it.each([
    ["ENOENT: No such file or directory", "ENOENT", "ENOENT: /r/x"],
    ["failed: os error 2", "ENOENT", "ENOENT: /r/x"],
    // Read as missing, never as existing, though the text contains "exist".
    ["The file does not exist", "ENOENT", "ENOENT: /r/x"],
    ["EEXIST: File exists", "EEXIST", "EEXIST: /r/x"],
    ["a file already exists there", "EEXIST", "EEXIST: /r/x"],
    ["ENOTDIR: Not a directory", "ENOTDIR", "ENOTDIR: Not a directory"],
    ["ENOTEMPTY: Directory not empty", "ENOTEMPTY", "ENOTEMPTY: Directory not empty"],
  ])("%j becomes %s", async (text, code, message) => {
    const { fs } = await loadWithHost(() => Promise.reject(text));
    const error = await fs.createGitLibraryFs().promises.stat("/r/x").catch((reason: unknown) => reason);
    expect(error).toMatchObject({ code, message });
  });

  it("passes a failure without an errno through unchanged", async () => {
    const { fs } = await loadWithHost(() => Promise.reject("forbidden path: /etc/x"));
    await expect(fs.createGitLibraryFs().promises.readFile("/etc/x")).rejects.toBe("forbidden path: /etc/x");
  });
});

describe("the git library's file system", () => {
  const info = {
    isFile: true,
    isDirectory: false,
    isSymlink: false,
    size: 3,
    mtime: 1_700_000_000_123,
    atime: null,
    birthtime: null,
    ctime: 1_700_000_001_456,
    mtimeNanos: 123_456_789,
    ctimeNanos: 456_000_001,
    mode: 0o100755,
    dev: 2049,
    ino: 77,
    uid: 1000,
    gid: 1001,
  };

  it("reads text only for the encoding utf8 and bytes otherwise", async () => {
    const { fs, calls } = await loadWithHost((cmd) => (cmd === "plugin:fs|read_text_file" ? "text" : [104, 105]));
    const library = fs.createGitLibraryFs().promises;
    expect(await library.readFile("/r/a", "utf8")).toBe("text");
    expect(await library.readFile("/r/a", { encoding: "utf8" })).toBe("text");
    expect(await library.readFile("/r/a", "utf-8")).toEqual(Uint8Array.from([104, 105]));
    expect(await library.readFile("/r/a")).toEqual(Uint8Array.from([104, 105]));
    expect(calls.map((call) => call.cmd)).toEqual(["plugin:fs|read_text_file", "plugin:fs|read_text_file", "plugin:fs|read_file", "plugin:fs|read_file"]);
  });

  it("gives stat records with the host's own fields, to the nanosecond", async () => {
    const { fs } = await loadWithHost(() => info);
    const stat = await fs.createGitLibraryFs().promises.lstat("/r/run.sh");
    expect(stat).toMatchObject({
      type: "file",
      mode: 0o100755,
      size: 3,
      ino: 77,
      dev: 2049,
      uid: 1000,
      gid: 1001,
      mtimeMs: 1_700_000_000_123,
      ctimeMs: 1_700_000_001_456,
      mtimeSeconds: 1_700_000_000,
      mtimeNanoseconds: 123_456_789,
      ctimeSeconds: 1_700_000_001,
      ctimeNanoseconds: 456_000_001,
    });
    expect([stat.isFile(), stat.isDirectory(), stat.isSymbolicLink()]).toEqual([true, false, false]);
  });

  it.each(["/r/.GIT/config", "/r/.git./hooks/x", "/r/.git /x", "/r/a/../../etc/passwd", "/r/sub/.Git/HEAD", "C:\\r\\.git.\\x"])(
    "refuses %j without touching the disk",
    async (path) => {
      const { fs, calls } = await loadWithHost(() => null);
      const library = fs.createGitLibraryFs().promises;
      await expect(library.writeFile(path, "x")).rejects.toMatchObject({ code: "EINVAL" });
      await expect(library.exists(path)).rejects.toMatchObject({ code: "EINVAL" });
      await expect(library.rename("/r/ok", path)).rejects.toMatchObject({ code: "EINVAL" });
      expect(calls).toEqual([]);
    },
  );

  it("reaches the repository's own .git folder", async () => {
    const { fs, calls } = await loadWithHost(() => "ref: refs/heads/main\n");
    expect(await fs.createGitLibraryFs().promises.readFile("/r/.git/HEAD", "utf8")).toBe("ref: refs/heads/main\n");
    expect(calls[0]).toEqual({ cmd: "plugin:fs|read_text_file", args: { path: "/r/.git/HEAD" } });
  });

  it("refuses to create links and ignores chmod, without a host call", async () => {
    const { fs, calls } = await loadWithHost(() => null);
    const library = fs.createGitLibraryFs().promises;
    await expect(library.symlink("/etc/passwd", "/r/link")).rejects.toMatchObject({ code: "EINVAL", message: expect.stringContaining("symbolic links are not created") });
    await expect(library.chmod("/r/x", 0o755)).resolves.toBeUndefined();
    expect(calls).toEqual([]);
  });
});

describe("the git library's lstat calls", () => {
  // A small disk: each path's size, or a folder. Paths outside /home are out of scope.
  function fakeDisk(entries: Record<string, number | "folder">) {
    const disk = new Map(Object.entries(entries));
    const lstat = (path: string) => {
      if (!path.startsWith("/home/")) throw `forbidden path: ${path}`;
      const entry = disk.get(path);
      if (entry === undefined) throw "ENOENT: No such file or directory";
      const folder = entry === "folder";
      return { isFile: !folder, isDirectory: folder, isSymlink: false, size: folder ? 4096 : entry, mtime: 1_700_000_000_000, ctime: 1_700_000_000_000, mtimeNanos: 0, ctimeNanos: 0, mode: folder ? 0o40755 : 0o100644, dev: 1, ino: path.length, uid: 1000, gid: 1000 };
    };
    return (cmd: string, args: Record<string, unknown>) => {
      if (cmd === "plugin:fs|lstat") return lstat(args.path as string);
      if (cmd === "plugin:fs|lstat_paths") {
        const paths = args.paths as string[];
        const refused = paths.find((path) => !path.startsWith("/home/"));
        if (refused) throw `forbidden path: ${refused}`;
        return paths.map((path) => {
          try {
            return { info: lstat(path) };
          } catch (error) {
            return { error };
          }
        });
      }
      if (cmd === "plugin:fs|write_text_file") {
        disk.set(args.path as string, (args.data as string).length);
        return null;
      }
      throw `unexpected ${cmd}`;
    };
  }
  const entries = { "/home/r/a.json": 2, "/home/r/b.json": 20, "/home/r/sub": "folder" } as const;
  const seen = (answer: PromiseSettledResult<{ type: string; size: number; ino: number; isFile(): boolean }>) =>
    answer.status === "fulfilled"
      ? { type: answer.value.type, size: answer.value.size, ino: answer.value.ino, isFile: answer.value.isFile() }
      : { code: (answer.reason as { code?: string }).code, message: String((answer.reason as Error).message ?? answer.reason) };

  it.each([
    { name: "paths in scope", paths: ["/home/r/a.json", "/home/r/sub", "/home/r/missing", "/home/r/b.json"], commands: ["plugin:fs|lstat_paths"] },
    { name: "a path out of scope", paths: ["/home/r/a.json", "/etc/passwd", "/home/r/missing"], commands: ["plugin:fs|lstat_paths", "plugin:fs|lstat", "plugin:fs|lstat", "plugin:fs|lstat"] },
  ])("answers calls made together ($name) as one call per path would", async ({ paths, commands }) => {
    const { fs, calls } = await loadWithHost(fakeDisk(entries));
    const library = fs.createGitLibraryFs().promises;
    const one = [];
    for (const path of paths) one.push(...(await Promise.allSettled([library.lstat(path)])));
    expect(calls.map((call) => call.cmd)).toEqual(paths.map(() => "plugin:fs|lstat"));
    calls.length = 0;
    const together = await Promise.allSettled(paths.map((path) => library.lstat(path)));
    expect(together.map(seen)).toEqual(one.map(seen));
    expect(calls.map((call) => call.cmd)).toEqual(commands);
    expect(together.map(seen)).toContainEqual({ code: "ENOENT", message: "ENOENT: /home/r/missing" });
  });

  it("never answers a call from before a write that it was made after", async () => {
    const { fs, calls } = await loadWithHost(fakeDisk(entries));
    const library = fs.createGitLibraryFs().promises;
    const before = [library.lstat("/home/r/a.json"), library.lstat("/home/r/b.json")];
    const write = library.writeFile("/home/r/a.json", "a longer text");
    const after = library.lstat("/home/r/a.json");
    expect((await Promise.all(before)).map((stat) => stat.size)).toEqual([2, 20]);
    await write;
    expect((await after).size).toBe("a longer text".length);
    expect(calls.map((call) => call.cmd)).toEqual(["plugin:fs|lstat_paths", "plugin:fs|write_text_file", "plugin:fs|lstat"]);
  });

  it("asks at most 512 paths of one call and refuses a .git-like path alone", async () => {
    const paths = Array.from({ length: 600 }, (_, index) => `/home/r/f-${index}`);
    const { fs, calls } = await loadWithHost(fakeDisk(Object.fromEntries(paths.map((path) => [path, 1]))));
    const library = fs.createGitLibraryFs().promises;
    const refused = library.lstat("/home/r/.GIT/config");
    const stats = await Promise.all(paths.map((path) => library.lstat(path)));
    await expect(refused).rejects.toMatchObject({ code: "EINVAL" });
    expect(stats.every((stat) => stat.isFile())).toBe(true);
    expect(calls.map((call) => (call.args.paths as string[]).length)).toEqual([512, 88]);
    expect(calls.flatMap((call) => call.args.paths)).toEqual(paths);
  });
});
