import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { startServeHost, type ServeHost } from "./support/host.mjs";
import { pointPageAt } from "./support/node-page.mjs";

/*
 * The host is killed while autosaves write through it, then started again on
 * the same home folder; the page's modules are imported afresh after each
 * start so they talk to the host of the moment.
 */

type Projects = typeof import("../ui/projects");
type Model = typeof import("../ui/foundation/model");

let home: string;
let serve: ServeHost | null = null;
let answered = 0;

beforeAll(() => {
  home = mkdtempSync(join(tmpdir(), "korvane-autosave-"));
  const plainFetch = globalThis.fetch;
  globalThis.fetch = async (input, init) => {
    const response = await plainFetch(input, init);
    if (typeof init?.body === "string" && init.body.includes("plugin:fs|write_text_file")) answered += 1;
    return response;
  };
});

afterAll(async () => {
  await serve?.stop();
  rmSync(home, { recursive: true, force: true });
});

async function startHost(): Promise<{ projects: Projects; model: Model }> {
  serve = await startServeHost({ home });
  pointPageAt(serve);
  vi.resetModules();
  return { projects: await import("../ui/projects"), model: await import("../ui/foundation/model") };
}

const REQUESTS = 20;
const AUTOSAVES = 1000;
const KILL_AFTER = 300;

describe("killing the host during autosaves", () => {
  it("leaves every request file whole, old or new, and the workspace readable", async () => {
    const project = join(home, "project");
    const { projects, model } = await startHost();
    const fs = projects.createHostGitNativeFs();
    const graph = await projects.createKorvaneWorkspace(fs, { projectPath: project, name: "Crash" });
    const root = graph.source.rootPath;
    const drafts = Array.from({ length: REQUESTS }, (_, n) => ({ ...model.createRequestDraft(`Request ${n}`), id: `req_${String(n).padStart(16, "0")}` }));
    const pathOf = (n: number) => join(root, "collections", `Request ${n}.zelk`);

    // Each save grows the body, so a cut file could not pass for a whole one.
    answered = 0;
    const saves: Array<Promise<void>> = [];
    for (let save = 0; save < AUTOSAVES; save++) {
      const n = save % REQUESTS;
      const draft = { ...drafts[n]!, bodyType: "raw" as const, body: `save ${save} `.repeat(50 + save) };
      saves.push(projects.atomicWriteJson(fs, pathOf(n), projects.requestFileDocument(projects.requestDraftToZelk(draft)), root));
    }
    // Watched from the start, so the saves the kill fails are never left unheard.
    const settled = Promise.allSettled(saves);
    await vi.waitFor(() => expect(answered).toBeGreaterThanOrEqual(KILL_AFTER), { timeout: 60_000, interval: 5 });
    await serve!.kill();
    const outcomes = await settled;
    const done = outcomes.filter((outcome) => outcome.status === "fulfilled").length;
    expect(done).toBeGreaterThanOrEqual(KILL_AFTER);
    expect(done).toBeLessThan(AUTOSAVES);

    for (let n = 0; n < REQUESTS; n++) {
      const document = JSON.parse(readFileSync(pathOf(n), "utf8")) as { id: string; body: { content: string } };
      expect(document.id).toBe(drafts[n]!.id);
      const [, save] = /^save (\d+) /.exec(document.body.content)!;
      expect(document.body.content).toBe(`save ${save} `.repeat(50 + Number(save)));
      // The last save that finished is on disk, or one that was under way.
      const lastDone = Math.max(...outcomes.map((outcome, index) => (outcome.status === "fulfilled" && index % REQUESTS === n ? index : -1)));
      expect(Number(save)).toBeGreaterThanOrEqual(lastDone);
    }

    const again = await startHost();
    const fsAgain = again.projects.createHostGitNativeFs();
    await again.projects.removeStaleTemporaryFiles(fsAgain, root);
    const reread = await again.projects.parseWorkspaceDir(fsAgain, root);
    expect(reread.collectionsRoot.requests.map((node) => node.id).sort()).toEqual(drafts.map((draft) => draft.id).sort());
    expect(readdirSync(join(root, "collections")).filter((name) => name.includes(".tmp-"))).toEqual([]);
  });
});
