import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../foundation/host/testing";
import { click, getByRole, nextTick, render, stubResizeObserver } from "../../foundation/kit/testing";
import { makeTestStore } from "../../foundation/appStore/testStore";
import type { FolderRecord, RequestRecord } from "../../foundation/model";

const invoke = vi.fn();
// Before the modules load: the host transport is picked on first use.
installFakeBridge({ invoke: (cmd, args) => invoke(cmd, args) });
const { initialCollectionsState, registerImportPlanner } = await import("../../foundation/collections");
const { draftToRequestRow } = await import("../../foundation/db");
const { createRequestDraft } = await import("../../foundation/model");
const { ImportCollectionDialog } = await import("./ImportCollectionDialog");
const { ExportCollectionDialog } = await import("./ExportCollectionDialog");

beforeEach(() => {
  stubResizeObserver();
  invoke.mockReset();
});

const folder = (id: string, name: string, parent_id: string | null = null) =>
  ({ id, name, parent_id, workspace_id: "default-workspace", sort_order: 1, created_at: 1, updated_at: 1 }) as FolderRecord;

const postman = (name: string, items: unknown[] = []) => JSON.stringify({ info: { name }, item: items });
const dialogText = () => document.querySelector("[role=dialog]")?.textContent ?? "";
const button = (name: string) => getByRole("button", name, document.querySelector("[role=dialog]")!);
const settle = () => act(async () => { for (let turn = 0; turn < 10; turn += 1) await nextTick(); });

function renderImport(props: { initialContent?: string; initialFilename?: string }, folders: FolderRecord[] = []) {
  const store = makeTestStore({ collections: { ...initialCollectionsState(), folders } });
  const onOpenChange = vi.fn();
  const view = render(
    <Provider store={store}>
      <ImportCollectionDialog open onOpenChange={onOpenChange} {...props} />
    </Provider>,
  );
  const reopen = (next: { open: boolean; initialContent?: string }) =>
    view.rerender(
      <Provider store={store}>
        <ImportCollectionDialog onOpenChange={onOpenChange} {...next} />
      </Provider>,
    );
  return { store, onOpenChange, reopen };
}

describe("the import dialog", () => {
  it("shows the empty view for an empty file", () => {
    renderImport({ initialContent: "", initialFilename: "empty.json" });
    expect(dialogText()).toContain("Import Collection");
    expect(dialogText()).toContain("Drop a Korvane or Postman collection file here, or browse to select one.");
    expect(button("Choose file")).toBeTruthy();
  });

  it("shows each error with its suggestion, and no Import button", () => {
    renderImport({ initialContent: "plain text", initialFilename: "notes.txt" });
    expect(dialogText()).toContain("Unsupported or unrecognized collection format.");
    expect(dialogText()).toContain("Import a Korvane (.korvane.json) or Postman Collection v2/v2.1 file.");
    expect(button("Try another file")).toBeTruthy();
    expect(document.querySelector("[role=dialog]")!.textContent).not.toMatch(/Import$/);
    expect(Array.from(document.querySelectorAll("[role=dialog] button")).map((found) => found.textContent)).not.toContain("Import");
  });

  it("previews counts, the format and file, five of six warnings, scripts and local files", () => {
    const empty = (index: number) => ({ name: `e${index}`, request: { url: "" } });
    const scripted = { name: "s", event: [{ listen: "test", script: { exec: "pm.test()" } }], request: { url: "http://a/", body: { mode: "formdata", formdata: [{ key: "f", type: "file", src: "/home/u/photo.png" }] } } };
    renderImport({ initialContent: postman("Shop", [{ name: "Zeta", item: [scripted] }, { name: "Alpha", item: [empty(0)] }, ...[1, 2, 3, 4, 5].map(empty)]), initialFilename: "shop.json" });
    const text = dialogText();
    expect(text).toContain("Format: Postman · shop.json");
    expect(Array.from(document.querySelectorAll("[data-import-count]")).map((tile) => tile.textContent)).toEqual(["2Folders", "7Requests", "0Variables"]);
    expect(text).toContain("Top-level foldersAlphaZeta");
    expect(text).toContain("Warnings (6)");
    expect(document.querySelectorAll("[data-import-warnings] li")).toHaveLength(5);
    expect(text).toContain('e0: Request "e0" has an empty URL.');
    expect(text).toContain("1 request contains scripts that run when sent");
    expect(text).toContain("/home/u/photo.png");
    expect(document.querySelector("[data-import-clash]")).toBeNull();
  });

  it("offers the four strategies on a clash with Duplicate chosen; Skip stores nothing and closes", async () => {
    invoke.mockImplementation(async (command: string) => {
      if (command === "plugin:sql|load") return "sqlite:korvane.db";
      return command === "plugin:sql|select" ? [folder("old", "Shop")] : null;
    });
    const { onOpenChange } = renderImport({ initialContent: postman("Shop"), initialFilename: "shop.json" }, [folder("old", "Shop")]);
    expect(dialogText()).toContain('A collection named "Shop" already exists');
    const pressed = () => Array.from(document.querySelectorAll("[data-import-clash] button")).map((found) => [found.textContent, found.getAttribute("aria-pressed")]);
    expect(pressed()).toEqual([
      ["Duplicate", "true"],
      ["Merge", "false"],
      ["Replace", "false"],
      ["Skip", "false"],
    ]);
    const planned: unknown[] = [];
    registerImportPlanner(async (request) => {
      planned.push(request.strategy);
      return null;
    });
    click(button("Skip"));
    click(button("Import"));
    await settle();
    expect(planned).toEqual(["skip"]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("shows a failed import in the dialog and enables Import again", async () => {
    invoke.mockImplementation(async (command: string) => (command === "plugin:sql|load" ? "sqlite:korvane.db" : []));
    registerImportPlanner(async () => {
      throw new Error('Environment "Imported Variables" already exists in this scope');
    });
    const { onOpenChange } = renderImport({ initialContent: postman("Shop"), initialFilename: "shop.json" });
    click(button("Import"));
    await settle();
    expect(getByRole("alert", undefined, document.querySelector("[role=dialog]")!).textContent).toBe('Environment "Imported Variables" already exists in this scope');
    expect(button("Import").hasAttribute("disabled")).toBe(false);
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("comes back empty with Duplicate after closing, unless a file is handed over", () => {
    const { reopen } = renderImport({ initialContent: postman("Shop"), initialFilename: "shop.json" }, [folder("old", "Shop")]);
    click(button("Merge"));
    reopen({ open: false });
    reopen({ open: true });
    expect(dialogText()).toContain("Choose file");
    reopen({ open: true, initialContent: postman("Shop") });
    expect(document.querySelector("[data-import-clash] button[aria-pressed=true]")!.textContent).toBe("Duplicate");
  });
});

describe("the export dialog", () => {
  const row = (id: string, collectionId: string, overrides: Partial<RequestRecord> = {}): RequestRecord => ({ ...draftToRequestRow({ ...createRequestDraft(id), id }, collectionId), ...overrides });
  const folders = [folder("col", "Shop/API"), folder("sub", "Auth", "col")];
  const requests = [row("a", "col"), row("b", "sub")];

  function renderExport(collectionId: string | null, extraRequests: RequestRecord[] = []) {
    const store = makeTestStore({ collections: { ...initialCollectionsState(), folders, requests: [...requests, ...extraRequests] } });
    const onOpenChange = vi.fn();
    const element = (open: boolean) => (
      <Provider store={store}>
        <ExportCollectionDialog open={open} onOpenChange={onOpenChange} collectionId={collectionId} />
      </Provider>
    );
    const view = render(element(true));
    return { onOpenChange, reopen: (open: boolean) => view.rerender(element(open)) };
  }

  it("asks for a collection when none is chosen, with Export disabled", () => {
    renderExport(null);
    expect(dialogText()).toContain("Select a collection to export.");
    expect(button("Export").hasAttribute("disabled")).toBe(true);
  });

  it("sums up the collection and offers the registered formats and four that cannot be chosen", () => {
    renderExport("col");
    expect(dialogText()).toContain("Shop/API1 folders · 2 requests");
    const formats = Array.from(document.querySelectorAll("[role=dialog] .grid button")).map((found) => [found.textContent, found.hasAttribute("disabled"), found.getAttribute("title")]);
    expect(formats).toEqual([
      ["Korvane", false, null],
      ["Postman", false, null],
      ["Insomnia (soon)", true, "Coming soon"],
      ["OpenAPI (soon)", true, "Coming soon"],
      ["HAR (soon)", true, "Coming soon"],
      ["Bruno (soon)", true, "Coming soon"],
    ]);
    expect(dialogText()).toContain("IncludeVariablesMetadataSecrets (tokens, passwords)");
  });

  it("suggests one safe file name, writes the chosen path and closes; a cancelled save stays open", async () => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    let answer: string | null = null;
    invoke.mockImplementation(async (command: string, args: Record<string, unknown>) => {
      calls.push([command, args]);
      return command === "plugin:dialog|save" ? answer : null;
    });
    const { onOpenChange, reopen } = renderExport("col");
    click(button("Postman"));
    click(button("Export"));
    await settle();
    expect(calls[0]).toEqual(["plugin:dialog|save", { options: { defaultPath: "Shop_API.json", filters: [{ name: "Postman", extensions: ["json"] }] } }]);
    expect(onOpenChange).not.toHaveBeenCalled();

    answer = "/home/u/out.json";
    click(button("Export"));
    await settle();
    const written = calls.find(([command]) => command === "plugin:fs|write_text_file");
    expect(written).toBeTruthy();
    expect(onOpenChange).toHaveBeenCalledWith(false);

    reopen(false);
    reopen(true);
    expect(document.querySelector("[role=dialog] .grid button[aria-pressed=true]")!.textContent).toBe("Postman");
  });

  it("shows a failed serialisation in the dialog and writes nothing", async () => {
    invoke.mockResolvedValue("/home/u/out.json");
    renderExport("col", [row("g", "col", { body_type: "graphql", body_json: "", name: "g" })].map((found) => ({ ...found, body_json: '{"query":"{a}","variables":"[1]"}' })));
    click(button("Postman"));
    click(button("Export"));
    await settle();
    expect(getByRole("alert", undefined, document.querySelector("[role=dialog]")!).textContent).toMatch(/^Export failed: /);
    expect(invoke.mock.calls.map(([command]) => command)).not.toContain("plugin:fs|write_text_file");
  });
});
