// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { collectionGitInitAsked, gitTabAsked } from "../../foundation/store";
import { projectFilesChanged } from "../sync";

const ran = vi.hoisted(() => ({ actions: [] as string[] }));
const settled = (type: string) => async () => {
  ran.actions.push(type);
  return { type: `${type}/fulfilled`, payload: null, meta: { requestStatus: "fulfilled" } };
};

vi.mock("./actions/refreshStatus", () => ({ refreshGitStatus: () => settled("git/refreshStatus") }));
vi.mock("./actions/openUiTab", () => ({ openGitUiTab: () => settled("git/openUiTab") }));
vi.mock("./actions/initializeCollection", () => ({ initializeCollectionGit: (root: string) => settled(`git/initializeCollectionGit ${root}`) }));

await import("./register");

describe("git following the project and the views", () => {
  it.each([
    { name: "files of the project changed: the status is read again", action: projectFilesChanged(), actions: ["git/refreshStatus"] },
    { name: "a view asks for the git tab", action: gitTabAsked(), actions: ["git/openUiTab"] },
    { name: "a collection's settings ask to put it under git", action: collectionGitInitAsked("col_1"), actions: ["git/initializeCollectionGit col_1"] },
  ])("$name", async ({ action, actions }) => {
    ran.actions.length = 0;
    makeTestStore().dispatch(action);
    await vi.waitFor(() => expect(ran.actions).toEqual(actions));
  });
});
