// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../../foundation/db";
import { DEFAULT_SETTINGS } from "../../foundation/db";
import { buildVariableResolution } from "./resolution";
import { defaultEditTarget, getEditTarget, sourcesOf, updateVariable } from "./editing";
import { environment, folder, row, variablesStore } from "./testFixtures";

vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  loadSettings: vi.fn(),
  saveSettings: vi.fn(),
}));

beforeEach(() => {
  vi.mocked(db.loadSettings).mockImplementation(async () => ({ ...DEFAULT_SETTINGS, activeCollectionEnvironmentIds: {} }));
  vi.mocked(db.saveSettings).mockResolvedValue(undefined);
});

const folders = [folder("col", null, [row("shared", "from-root"), row("depth", "root")]), folder("sub", "col", [row("depth", "sub")])];
const globalEnv = environment("g", [row("host", "global-host"), row("shared", "global-shared")]);
const collectionEnv = environment("c", [row("token", "t1")], "col");
const both = { globalEnvironments: [globalEnv], collectionEnvironments: { col: [collectionEnv] }, activeGlobalEnvironmentId: "g", activeCollectionEnvironmentIds: { col: "c" } };

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("resolving a reference", () => {
  it.each([
    ["token", { value: "t1", scope: "collection", isLive: false }],
    ["host", { value: "global-host", scope: "global", isLive: false }],
    ["shared", { value: "global-shared", scope: "global", isLive: false }],
    ["depth", { value: "sub", scope: "folder", isLive: false }],
    ["missing", null],
  ])("resolves %s in environment, folder, dynamic order", (name, expected) => {
    const resolution = buildVariableResolution(sourcesOf(variablesStore(both, folders).getState()), "sub");
    expect(resolution.resolveVariable(name)).toEqual(expected);
  });

  it("gives dynamic names a fresh value with or without the dollar and marks live environments", () => {
    const store = variablesStore({ ...both, liveVariablesByEnvId: { c: [row("token", "edited")] } }, folders);
    const resolution = buildVariableResolution(sourcesOf(store.getState()), "sub");
    expect(resolution.resolveVariable("$uuid")?.scope).toBe("dynamic");
    expect(resolution.resolveVariable("uuid")?.value).not.toBe(resolution.resolveVariable("uuid")?.value);
    expect(resolution.resolveVariable("token")).toEqual({ value: "edited", scope: "collection", isLive: true });
  });
});

describe("editing a variable in place", () => {
  it("writes a name that resolves from the active global environment there, even with a collection environment active", () => {
    const store = variablesStore(both, folders);
    expect(store.dispatch(updateVariable("sub", "host", "new-host"))).toBe(true);
    const live = store.getState().environments.liveVariablesByEnvId;
    expect(Object.keys(live)).toEqual(["g"]);
    expect(live.g).toEqual([{ ...row("host", "global-host"), value: "new-host" }, row("shared", "global-shared")]);
  });

  it("creates an unresolved name in the active collection environment as a live edit that then resolves", () => {
    const store = variablesStore(both, folders);
    expect(store.dispatch(updateVariable("sub", "created", "v"))).toBe(true);
    const state = store.getState();
    expect(state.environments.liveVariablesByEnvId.c).toEqual([row("token", "t1"), expect.objectContaining({ key: "created", value: "v", enabled: true })]);
    expect(buildVariableResolution(sourcesOf(state), "sub").resolveVariable("created")).toEqual({ value: "v", scope: "collection", isLive: true });
  });

  it("sets the first row of the exact key and enables it, leaving later duplicates and other cases alone", () => {
    const env = environment("c", [row("Key", "upper"), row("key", "a", false), row("key", "b")], "col");
    const store = variablesStore({ collectionEnvironments: { col: [env] }, activeCollectionEnvironmentIds: { col: "c" } }, folders);
    store.dispatch(updateVariable("col", "key", "z"));
    expect(store.getState().environments.liveVariablesByEnvId.c.map((entry) => [entry.key, entry.value, entry.enabled])).toEqual([
      ["Key", "upper", true],
      ["key", "z", true],
      ["key", "b", true],
    ]);
  });

  it("activates the collection's first environment when none is active, and writes there", async () => {
    const store = variablesStore({ globalEnvironments: [globalEnv], collectionEnvironments: { col: [collectionEnv] } }, folders);
    expect(defaultEditTarget(sourcesOf(store.getState()), "sub")).toEqual({ env: collectionEnv, scope: "collection" });
    expect(store.dispatch(updateVariable("sub", "fresh", "1"))).toBe(true);
    await settle();
    expect(vi.mocked(db.saveSettings)).toHaveBeenCalledWith(expect.objectContaining({ activeCollectionEnvironmentIds: { col: "c" } }));
    expect(store.getState().environments.activeCollectionEnvironmentIds).toEqual({ col: "c" });
    expect(store.getState().environments.liveVariablesByEnvId.c).toHaveLength(2);
  });

  it("falls back to the first global environment outside any collection and activates it", async () => {
    const store = variablesStore({ globalEnvironments: [globalEnv, environment("g2")] });
    expect(store.dispatch(updateVariable(null, "x", "1"))).toBe(true);
    await settle();
    expect(store.getState().environments.activeGlobalEnvironmentId).toBe("g");
    expect(store.getState().environments.liveVariablesByEnvId.g.at(-1)).toMatchObject({ key: "x", value: "1" });
  });

  it("writes nothing without any environment and refuses folder and dynamic names", () => {
    const empty = variablesStore({}, folders);
    expect(empty.dispatch(updateVariable("sub", "x", "1"))).toBe(false);
    expect(empty.getState().environments.liveVariablesByEnvId).toEqual({});
    const sources = sourcesOf(variablesStore(both, folders).getState());
    expect(getEditTarget(sources, "sub", "depth")).toBeNull();
    expect(getEditTarget(sources, "sub", "$timestamp")).toBeNull();
    expect(getEditTarget(sources, "sub", "unknown")).toEqual({ env: collectionEnv, scope: "collection" });
  });
});
