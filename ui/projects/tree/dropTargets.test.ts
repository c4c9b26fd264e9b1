// @vitest-environment node
import { describe, expect, it } from "vitest";
import { chooseDropTarget, dropOutcome, nestDropId, parseDropId, reorderDropId, ROOT_DROP_ID, type DropTarget, type TreeItemRef } from "./dropTargets";
import { folder, request } from "./fixtures";

describe("choosing the drop target under the pointer", () => {
  const root = { id: ROOT_DROP_ID, rect: { left: 0, top: 0, width: 300, height: 600 } };
  const row = { id: reorderDropId("folder", "a"), rect: { left: 0, top: 100, width: 300, height: 28 } };
  const name = { id: nestDropId("a"), rect: { left: 40, top: 100, width: 120, height: 28 } };
  const targets = [root, row, name];

  it.each([
    ["over a folder's name: into it", { x: 60, y: 110 }, name.id],
    ["over the rest of a row: at the row", { x: 250, y: 110 }, row.id],
    ["over empty space: the top level", { x: 250, y: 400 }, ROOT_DROP_ID],
    ["outside the tree: nothing", { x: 400, y: 400 }, null],
  ])("%s", (_, pointer, expected) => {
    expect(chooseDropTarget(pointer, targets)).toBe(expected);
  });
});

describe("what a drop does", () => {
  const folders = [
    folder("A", null),
    folder("B", "A"),
    folder("C", "B"),
    folder("Other", null),
  ];
  const requests = [request("rA", "A"), request("rC", "C"), request("rOther", "Other"), request("loose", null)];
  const f = (id: string): TreeItemRef => ({ type: "folder", id });
  const r = (id: string): TreeItemRef => ({ type: "request", id });
  const at = (id: string) => parseDropId(id) as DropTarget;

  it.each([
    ["a folder on the root area becomes the last collection", f("B"), at(ROOT_DROP_ID), { type: "folder", id: "B", parentId: null, beforeId: null }, null],
    ["a request on the root area loses its folder", r("rA"), at(ROOT_DROP_ID), { type: "request", id: "rA", collectionId: null, beforeId: null }, null],
    ["a folder on another folder's name goes inside it", f("Other"), at(nestDropId("C")), { type: "folder", id: "Other", parentId: "C", beforeId: null }, "C"],
    ["a request on a folder's name goes inside it", r("rA"), at(nestDropId("Other")), { type: "request", id: "rA", collectionId: "Other", beforeId: null }, "Other"],
    ["a folder on a folder's row goes just before it", f("Other"), at(reorderDropId("folder", "B")), { type: "folder", id: "Other", parentId: "A", beforeId: "B" }, null],
    ["a folder on a request's row goes last into that request's folder", f("Other"), at(reorderDropId("request", "rC")), { type: "folder", id: "Other", parentId: "C", beforeId: null }, "C"],
    ["a folder on a loose request's row becomes the last collection", f("B"), at(reorderDropId("request", "loose")), { type: "folder", id: "B", parentId: null, beforeId: null }, null],
    ["a request on a folder's row goes last into it", r("rA"), at(reorderDropId("folder", "Other")), { type: "request", id: "rA", collectionId: "Other", beforeId: null }, "Other"],
    ["a request on another folder's request goes just before it", r("rA"), at(reorderDropId("request", "rOther")), { type: "request", id: "rA", collectionId: "Other", beforeId: "rOther" }, "Other"],
  ])("%s", (_, dragged, target, move, openFolderId) => {
    expect(dropOutcome(dragged, target, folders, requests)).toEqual({ move, openFolderId });
  });

  it.each([
    ["its own name", f("A"), at(nestDropId("A")), null],
    ["its own row", r("rA"), at(reorderDropId("request", "rA")), null],
    ["no target", f("A"), null, null],
    ["the name of its own child, which still opens", f("A"), at(nestDropId("B")), "B"],
    ["the name of a grandchild", f("A"), at(nestDropId("C")), "C"],
    ["the row of its own child", f("A"), at(reorderDropId("folder", "B")), null],
    ["the row of a request inside it", f("A"), at(reorderDropId("request", "rC")), "C"],
  ])("moves nothing when a folder or request lands on %s", (_, dragged, target, openFolderId) => {
    expect(dropOutcome(dragged, target, folders, requests)).toEqual({ move: null, openFolderId });
  });
});
