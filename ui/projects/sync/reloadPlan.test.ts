// @vitest-environment node
import { describe, expect, it } from "vitest";
import { draftToRequestRow } from "../../foundation/db";
import { createRequestDraft, type TabRecord } from "../../foundation/model";
import { planDiskReload, planFullTabReload } from "./reloadPlan";

const row = (id: string, name = id) => ({ ...draftToRequestRow({ ...createRequestDraft(name), id }), source_path: `collections/${name}.zelk` });
const tab = (id: string, requestId: string | undefined, overrides: Partial<TabRecord> = {}): TabRecord => ({ id, title: id, requestId, unsaved: false, pinned: false, ...overrides });

describe("planning a reload from disk", () => {
  const tabs = [
    tab("clean", "req_1"),
    tab("edited", "req_2", { unsaved: true }),
    tab("gone-clean", "req_3"),
    tab("gone-edited", "req_4", { unsaved: true }),
    tab("runner", "req_1", { kind: "runner" }),
    tab("untitled", undefined),
  ];
  const requests = [row("req_1", "Renamed"), row("req_2")];

  it("reloads every clean tab, keeps and flags edited ones, and lists what is gone", () => {
    const plan = planDiskReload({ tabs, previousRequestIds: ["req_1", "req_2", "req_3", "req_4", "req_5"], requests });
    expect(plan.updates.map((update) => [update.tabId, update.title, update.draft.id])).toEqual([["clean", "Renamed", "req_1"]]);
    expect(plan.clearResponseTabIds).toEqual(["clean"]);
    // A deleted request shown with unsaved edits is not called disk-changed; the store keeps that tab open.
    expect(plan.diskChangedUnsavedTabIds).toEqual(["edited"]);
    expect(plan.missingRequestIds).toEqual(["req_3", "req_4", "req_5"]);
  });

  it("the full reload after git changed the files takes unsaved edits too", () => {
    const plan = planFullTabReload({ tabs, requests });
    expect(plan.updates.map((update) => update.tabId)).toEqual(["clean", "edited"]);
    expect(plan.missingRequestIds).toEqual(["req_3", "req_4"]);
  });
});
