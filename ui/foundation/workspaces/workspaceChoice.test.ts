import { afterEach, describe, expect, it } from "vitest";
import { pickInitialWorkspaceId, storeActiveWorkspaceId, workspaceIdFromUrl } from "./workspaceChoice";

afterEach(() => localStorage.clear());

describe("choosing a window's first workspace", () => {
  it.each([
    { name: "the address's workspace wins over the remembered one", listed: ["default-workspace", "a", "b"], url: "b", remembered: "a", picked: "b" },
    { name: "an address naming no workspace falls back to the remembered one", listed: ["default-workspace", "a"], url: "gone", remembered: "a", picked: "a" },
    { name: "then to the default workspace", listed: ["a", "default-workspace"], url: "gone", remembered: "also-gone", picked: "default-workspace" },
    { name: "then to the first listed", listed: ["a", "b"], url: null, remembered: null, picked: "a" },
    { name: "and to the default id for an empty list", listed: [], url: "a", remembered: "a", picked: "default-workspace" },
  ])("$name", ({ listed, url, remembered, picked }) => {
    if (remembered) storeActiveWorkspaceId(remembered);
    expect(pickInitialWorkspaceId(listed, url)).toBe(picked);
  });

  it.each([
    { search: "?workspaceId=%20ws-1%20&token=t", id: "ws-1" },
    { search: "?workspaceId=", id: null },
    { search: "?workspaceId=%20%20", id: null },
    { search: "", id: null },
  ])("reads the address's workspace id from $search", ({ search, id }) => {
    expect(workspaceIdFromUrl(search)).toBe(id);
  });

  it("remembers the workspace under korvane.activeWorkspaceId", () => {
    storeActiveWorkspaceId("ws-9");
    expect(localStorage.getItem("korvane.activeWorkspaceId")).toBe("ws-9");
  });
});
