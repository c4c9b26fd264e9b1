// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectLayer } from "./projectLayer";

const created = vi.hoisted(() => ({ layers: [] as ProjectLayer[], failNext: false }));

vi.mock("./layer", () => ({
  createHostProjectLayer: vi.fn((): ProjectLayer => {
    if (created.failNext) {
      created.failNext = false;
      throw new Error("chunk failed to load");
    }
    const layer: ProjectLayer = {
      openProject: vi.fn(async () => null),
      readProject: vi.fn(async () => ({ rows: { folders: [], requests: [], rootFolderId: "root" }, workspaceName: "W" })),
      createFolderOnDisk: vi.fn(),
      saveRequestOnDisk: vi.fn(),
      autoSaveRequest: vi.fn(),
      markSelfWrite: vi.fn(),
      pinDraftBases: vi.fn(),
      releaseDraftBases: vi.fn(),
      startWatcher: vi.fn(async () => ({ stop: async () => {} })),
    };
    created.layers.push(layer);
    return layer;
  }),
}));

// The layer is loaded once per module; each case starts from a fresh one.
async function registeredLayer(): Promise<ProjectLayer> {
  vi.resetModules();
  const { projectLayer } = await import("./hostLayer");
  return projectLayer();
}

describe("the host's project layer", () => {
  beforeEach(() => {
    created.layers.length = 0;
    created.failNext = false;
  });

  it("loads the layer with the first operation, once, and hands each call on with its arguments", async () => {
    const layer = await registeredLayer();
    expect(created.layers).toHaveLength(0);

    await expect(layer.readProject("/w", "/p", ["a.json"])).resolves.toMatchObject({ workspaceName: "W" });
    await layer.openProject({ projectPath: "/p" });
    const options = { workspaceRootPath: "/w", debounceMs: 10, onChange: () => {}, onError: () => {} };
    await layer.startWatcher(options);

    expect(created.layers).toHaveLength(1);
    const [loaded] = created.layers;
    expect(loaded.readProject).toHaveBeenCalledWith("/w", "/p", ["a.json"]);
    expect(loaded.openProject).toHaveBeenCalledWith({ projectPath: "/p" });
    expect(loaded.startWatcher).toHaveBeenCalledWith(options);
  });

  it("tries the load again after one failed, and the failed operation rejects", async () => {
    const layer = await registeredLayer();
    created.failNext = true;
    await expect(layer.readProject("/w", null)).rejects.toThrow("chunk failed to load");
    await expect(layer.readProject("/w", null)).resolves.toMatchObject({ workspaceName: "W" });
    expect(created.layers).toHaveLength(1);
  });

  it("marks the program's own writes at once, where the watcher reads them, without loading the layer", async () => {
    const layer = await registeredLayer();
    layer.markSelfWrite("/w/collections//a.json");
    const { isSelfWrite } = await import("./selfWrites");
    expect(isSelfWrite("/w/collections/a.json")).toBe(true);
    expect(created.layers).toHaveLength(0);
  });
});
