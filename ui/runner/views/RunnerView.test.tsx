import { act } from "react";
import { Provider } from "react-redux";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { initialCollectionsState } from "../../foundation/collections";
import { TooltipProvider } from "../../foundation/kit";
import { render, stubResizeObserver } from "../../foundation/kit/testing";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { openRunner } from "../openRunner";
import { toggleRequestSelected } from "../runnerSlice";
import { RunnerView } from "./RunnerView";

beforeAll(async () => {
  await import("../../requests/register");
  await import("../register");
});
beforeEach(() => stubResizeObserver());

const folder: FolderRecord = { id: "shop", workspace_id: "default-workspace", parent_id: null, name: "Shop", sort_order: 0, created_at: 1, updated_at: 1 };
const request = (id: string): RequestRecord => ({ id, collection_id: "shop", name: id, method: "GET", sort_order: 0, created_at: 1, tags_json: "[]" }) as RequestRecord;

async function mount(ids: string[]) {
  const store = makeTestStore({ collections: { ...initialCollectionsState(), folders: [folder], requests: ids.map(request) } });
  await store.dispatch(openRunner({ collectionId: "shop" }));
  const view = render(
    <Provider store={store}>
      <TooltipProvider>
        <RunnerView saveRequest={() => Promise.reject(new Error("no request is added here"))} />
      </TooltipProvider>
    </Provider>,
  );
  return { store, container: view.container };
}

const text = (container: HTMLElement, selector: string) => container.querySelector(selector)?.textContent;
const field = (container: HTMLElement, label: string) => {
  const found = [...container.querySelectorAll("label")].find((candidate) => candidate.querySelector("span")?.textContent === label)?.querySelector("input");
  if (!found) throw new Error(`no field "${label}"`);
  return found;
};
function typeInto(input: HTMLInputElement, value: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the runner view", () => {
  it("counts one request in the singular, and the selection of three in the plural", async () => {
    const one = await mount(["a"]);
    expect(text(one.container, "[data-scope-size]")).toBe("1 request in scope");
    expect(text(one.container, "[data-settings-run]")).toBe("Run 1 request");

    const three = await mount(["a", "b", "c"]);
    act(() => void three.store.dispatch(toggleRequestSelected("b")));
    expect(text(three.container, "[data-scope-size]")).toBe("3 requests in scope");
    expect(text(three.container, "[data-selected-count]")).toBe("2 of 3 selected");
    expect(text(three.container, "[data-settings-run]")).toBe("Run 2 requests");
    expect(text(three.container, "[data-header-run]")).toBe("Run 2");
  });

  it.each([
    { label: "Iterations", typed: "0", stored: { iterations: 1 } },
    { label: "Delay between requests (ms)", typed: "", stored: { delayMs: 0 } },
  ])("stores $stored for '$typed' typed into $label", async ({ label, typed, stored }) => {
    const { store, container } = await mount(["a"]);
    typeInto(field(container, label), typed);
    expect(store.getState().runner.config).toMatchObject(stored);
  });

  it("shows Concurrency only in parallel mode, keeps it between 1 and 20 and disables the delay", async () => {
    const { store, container } = await mount(["a"]);
    const parallel = container.querySelector<HTMLButtonElement>('[role="switch"]')!;
    act(() => parallel.click());
    expect(field(container, "Delay between requests (ms)").disabled).toBe(true);
    for (const [typed, stored] of [["0", 5], ["25", 20], ["7", 7]] as const) {
      typeInto(field(container, "Concurrency"), typed);
      expect(store.getState().runner.config?.concurrency).toBe(stored);
    }
    act(() => parallel.click());
    expect(() => field(container, "Concurrency")).toThrow();
    expect(store.getState().runner.config?.concurrency).toBe(7);
  });
});
