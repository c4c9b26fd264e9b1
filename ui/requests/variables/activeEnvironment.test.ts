// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { KeyValueEntry } from "../../foundation/model";
import { createAppStore } from "../../foundation/appStore";
import {
  findRootFolderId,
  flattenScopes,
  getEnvironmentVariableInfo,
  mergeEnvironmentVariables,
  resolveActiveEnvironment,
  selectActiveVariables,
  type EnvironmentChoiceState,
  type FolderLink,
  type VariableResolutionState,
} from "./index";

const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `${key}-${value}`, key, value, enabled });

const folders: FolderLink[] = [
  { id: "root", parent_id: null },
  { id: "child", parent_id: "root" },
  { id: "grandchild", parent_id: "child" },
  { id: "orphan", parent_id: "gone" },
  { id: "loop-a", parent_id: "loop-b" },
  { id: "loop-b", parent_id: "loop-a" },
  { id: "self", parent_id: "self" },
];

describe("findRootFolderId", () => {
  it.each([
    { folderId: "grandchild", root: "root" },
    { folderId: "root", root: "root" },
    { folderId: "", root: null },
    { folderId: null, root: null },
    { folderId: "unknown", root: null },
    { folderId: "orphan", root: null },
    { folderId: "loop-a", root: null },
    { folderId: "self", root: null },
  ])("gives $root for $folderId", ({ folderId, root }) => {
    expect(findRootFolderId(folderId, folders)).toBe(root);
  });
});

describe("environment variables", () => {
  it("lets the later row and the collection win, and counts only enabled rows with a key", () => {
    const merged = mergeEnvironmentVariables(
      [row("a", "global"), row("a", "global-later"), row("b", "global"), row("", "no key"), row("off", "x", false), row(" ", "space key")],
      [row("b", "collection")],
    );
    expect(merged).toEqual({ a: "global-later", b: "collection", " ": "space key" });
  });

  it("keeps a variable named __proto__ as an ordinary entry", () => {
    const merged = mergeEnvironmentVariables([row("__proto__", "x")], []);
    expect(Object.keys(merged)).toEqual(["__proto__"]);
    expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
  });
});

describe("resolveActiveEnvironment", () => {
  const globalEnv = { id: "g1", name: "Global", variables: [row("host", "global.test"), row("shared", "from global")] };
  const otherGlobal = { id: "g2", name: "Other", variables: [row("host", "other.test")] };
  const collectionEnv = { id: "c1", name: "Dev", variables: [row("shared", "from collection"), row("gone", "stored")] };

  const stateWith = (environments: Partial<EnvironmentChoiceState<typeof globalEnv>>): VariableResolutionState<typeof globalEnv> => ({
    environments: {
      globalEnvironments: [globalEnv, otherGlobal],
      collectionEnvironments: { root: [collectionEnv] },
      activeGlobalEnvironmentId: "g1",
      activeCollectionEnvironmentIds: { root: "c1" },
      liveVariablesByEnvId: {},
      ...environments,
    },
    collections: { folders },
  });

  it("lays the folder's collection environment over the active global one", () => {
    const info = resolveActiveEnvironment(stateWith({}), "grandchild");
    expect(info.rootCollectionId).toBe("root");
    expect(info.globalEnv).toBe(globalEnv);
    expect(info.collectionEnv).toBe(collectionEnv);
    expect(info.variables).toEqual({ host: "global.test", shared: "from collection", gone: "stored" });
    expect(getEnvironmentVariableInfo("shared", info.variableInfo, info.liveGlobal, info.liveCollection)).toEqual({
      value: "from collection",
      scope: "collection",
      isLive: false,
    });
    expect(getEnvironmentVariableInfo("missing", info.variableInfo, false, false)).toBeNull();
  });

  it.each([
    { why: "outside any collection", folderId: null },
    { why: "in a folder whose parent chain breaks", folderId: "orphan" },
    { why: "in a folder whose parent links loop", folderId: "loop-a" },
  ])("applies only the global environment $why", ({ folderId }) => {
    const info = resolveActiveEnvironment(stateWith({}), folderId);
    expect(info.collectionEnv).toBeNull();
    expect(info.rootCollectionId).toBeNull();
    expect(info.variables).toEqual({ host: "global.test", shared: "from global" });
  });

  it("counts an active id that names no environment as none", () => {
    const info = resolveActiveEnvironment(stateWith({ activeGlobalEnvironmentId: "deleted", activeCollectionEnvironmentIds: { root: "deleted" } }), "child");
    expect(info.globalEnv).toBeNull();
    expect(info.collectionEnv).toBeNull();
    expect(info.variables).toEqual({});
  });

  it("resolves an environment with a live list from that list only, and marks its values live", () => {
    const state = stateWith({ liveVariablesByEnvId: { c1: [row("shared", "edited")] } });
    const info = resolveActiveEnvironment(state, "child");
    expect(info.variables).toEqual({ host: "global.test", shared: "edited" });
    expect(info.liveCollection).toBe(true);
    expect(info.liveGlobal).toBe(false);
    expect(getEnvironmentVariableInfo("shared", info.variableInfo, info.liveGlobal, info.liveCollection)?.isLive).toBe(true);
    expect(getEnvironmentVariableInfo("host", info.variableInfo, info.liveGlobal, info.liveCollection)?.isLive).toBe(false);
    expect(selectActiveVariables(state, "child")).toEqual(info.variables);
  });

  it("works on the environments slice before its environment lists exist", () => {
    const state: VariableResolutionState = {
      environments: { activeGlobalEnvironmentId: "g1", activeCollectionEnvironmentIds: { root: "c1" } },
      collections: { folders },
    };
    expect(resolveActiveEnvironment(state, "child").variables).toEqual({});
  });

  it("reads the page's own store state", () => {
    expect(selectActiveVariables(createAppStore().getState(), null)).toEqual({});
  });
});

describe("flattenScopes", () => {
  it("gives each name the value of its highest scope", () => {
    const flat = flattenScopes({
      system: { a: "system", b: "system", c: "system" },
      global: { a: "global", b: "global" },
      environment: { b: "environment" },
      local: { a: 1 },
    });
    expect(flat).toEqual({ a: 1, b: "environment", c: "system" });
  });
});
