import { act, type ReactNode } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { click, getByRole, render } from "../../foundation/kit/testing";
import { createRequestDraft, type FormDataField, type KeyValueEntry, type RequestAuth, type RequestDraft } from "../../foundation/model";
import { addTab, initDraft, setLoading, updateDraft } from "../../foundation/store";
import { createAppStore, type AppStore } from "../../foundation/appStore";
import "../register";
import { AuthEditor } from "./AuthEditor";
import { bodyTypeChanges, paramsChanges, urlChanges, withChosenFiles, withFieldType, withoutFile } from "./draftEdits";
import { FormDataEditor } from "./FormDataEditor";
import { KeyValueEditor } from "./KeyValueEditor";
import { MaskedVariableInput } from "./MaskedVariableInput";
import { RequestEditor } from "./RequestEditor";

// jsdom cannot run the code editor; a text area stands in for the loaded editor.
vi.mock("../../foundation/codeEditor/MonacoEditor", () => ({
  default: (props: { value: string; onChange?: (value: string) => void; label?: string; readOnly?: boolean }) => (
    <textarea aria-label={props.label} value={props.value} readOnly={props.readOnly} onChange={(event) => props.onChange?.(event.target.value)} />
  ),
}));

const TAB = "tab-1";

function mountEditor(changes: Partial<RequestDraft> = {}) {
  const store = createAppStore();
  act(() => {
    store.dispatch(addTab({ id: TAB, title: "Request" }));
    store.dispatch(initDraft({ tabId: TAB, request: { ...createRequestDraft("Request"), ...changes } }));
  });
  render(
    <Provider store={store as unknown as AppStore}>
      <RequestEditor tabId={TAB} />
    </Provider>,
  );
  return {
    store,
    draft: () => store.getState().request.drafts[TAB],
    unsaved: () => store.getState().tabs.tabs.find((tab) => tab.id === TAB)?.unsaved,
  };
}

function typeInto(field: Element, text: string) {
  act(() => {
    const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function choose(select: Element, value: string) {
  act(() => {
    (select as HTMLSelectElement).value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

/** A view that reads the store, drawn over a fresh one. */
const inStore = (node: ReactNode, store = createAppStore()) => <Provider store={store as unknown as AppStore}>{node}</Provider>;

const field = (label: string, nth = 0) => document.querySelectorAll<HTMLElement>(`[aria-label="${label}"]`)[nth];
const openSection = (name: string) => click(getByRole("tab", name));
const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `p-${key}`, key, value, enabled });

describe("URL and parameter rows", () => {
  it("reads ?a=1&b into rows and writes an edited row back with its space escaped", () => {
    const editor = mountEditor();
    typeInto(field("URL"), "https://api.test/items?a=1&b");
    expect(editor.draft().params.map(({ key, value }) => [key, value])).toEqual([
      ["a", "1"],
      ["b", ""],
    ]);
    const firstId = editor.draft().params[0].id;
    typeInto(field("URL"), "https://api.test/items?a=2&b");
    expect(editor.draft().params[0].id).toBe(firstId);

    typeInto(field("Value", 0), "x y");
    expect(editor.draft().url).toBe("https://api.test/items?a=x%20y&b=");
    expect(editor.unsaved()).toBe(true);
  });

  it.each([
    {
      name: "a disabled row and a row without a key are left out of the URL",
      params: [row("a", "1"), row("off", "2", false), row("", "orphan")],
      url: "https://h.test/p?a=1&off=2",
      expected: "https://h.test/p?a=1",
    },
    {
      name: "the fragment stays and only the breaking characters are escaped",
      params: [row("q", "{{term}}&x=1#+")],
      url: "https://h.test/p?old=1#frag",
      expected: "https://h.test/p?q={{term}}%26x%3D1%23%2B#frag",
    },
    { name: "no row with a key drops the query and its question mark", params: [row("", "")], url: "https://h.test/p?a=1", expected: "https://h.test/p" },
    { name: "removing the last row drops the query but keeps the fragment", params: [], url: "https://h.test/p?a=1#frag", expected: "https://h.test/p#frag" },
  ])("$name", ({ params, url, expected }) => {
    expect(paramsChanges({ ...createRequestDraft(), url }, params).url).toBe(expected);
  });

  it("keeps the rows as they are and changes the store once for a key typed into a URL whose query did not change", () => {
    const editor = mountEditor({ url: "https://api.test/items?a=1", params: [row("a", "1"), row("", "")] });
    typeInto(field("URL"), "https://api.test/items?a=1#");
    expect(editor.unsaved()).toBe(true);
    const rows = editor.draft().params;
    let changes = 0;
    const stop = editor.store.subscribe(() => (changes += 1));
    typeInto(field("URL"), "https://api.test/items?a=1#t");
    stop();
    expect(editor.draft().url).toBe("https://api.test/items?a=1#t");
    expect(editor.draft().params).toBe(rows);
    expect(changes).toBe(1);
  });

  it("writes to the tab it shows after being handed another tab", () => {
    const store = createAppStore();
    act(() => {
      for (const id of ["tab-a", "tab-b"]) {
        store.dispatch(addTab({ id, title: id }));
        store.dispatch(initDraft({ tabId: id, request: createRequestDraft(id) }));
      }
    });
    const view = (tabId: string) => (
      <Provider store={store as unknown as AppStore}>
        <RequestEditor tabId={tabId} />
      </Provider>
    );
    const { rerender } = render(view("tab-a"));
    rerender(view("tab-b"));
    typeInto(field("URL"), "https://b.test/");
    expect(store.getState().request.drafts["tab-b"].url).toBe("https://b.test/");
    expect(store.getState().request.drafts["tab-a"].url).toBe("");
  });

  it("shows a URL the draft takes from outside the field, and the URL of the tab it is handed", () => {
    const store = createAppStore();
    act(() => {
      for (const id of ["tab-a", "tab-b"]) {
        store.dispatch(addTab({ id, title: id }));
        store.dispatch(initDraft({ tabId: id, request: { ...createRequestDraft(id), url: `https://${id}.test/` } }));
      }
    });
    const view = (tabId: string) => inStore(<RequestEditor tabId={tabId} />, store);
    const { rerender } = render(view("tab-a"));
    const url = () => (field("URL") as HTMLInputElement).value;
    expect(url()).toBe("https://tab-a.test/");
    typeInto(field("URL"), "https://tab-a.test/x");
    expect(url()).toBe("https://tab-a.test/x");
    // Another writer than the field.
    act(() => void store.dispatch(updateDraft({ tabId: "tab-a", changes: { url: "https://elsewhere.test/" } })));
    expect(url()).toBe("https://elsewhere.test/");
    rerender(view("tab-b"));
    expect(url()).toBe("https://tab-b.test/");
    act(() => void store.dispatch(updateDraft({ tabId: "tab-a", changes: { url: "https://a-again.test/" } })));
    expect(url()).toBe("https://tab-b.test/");
  });

  it("drops a disabled keyed row on the next URL keystroke but keeps blank rows at the end", () => {
    const draft = { ...createRequestDraft(), url: "https://h.test/p?a=1", params: [row("a", "1"), row("off", "2", false), row("", "")] };
    const { params } = urlChanges(draft, "https://h.test/p?a=1&");
    expect(params!.map((entry) => entry.key)).toEqual(["a", ""]);
    expect(urlChanges(draft, "https://h.test/p").params!.map((entry) => entry.key)).toEqual([""]);
  });

  it("reads a plus in the URL as a space and writes that space back as %20", () => {
    const draft = { ...createRequestDraft(), url: "" };
    const { params } = urlChanges(draft, "https://h.test/s?q=a+b");
    expect(params![0].value).toBe("a b");
    expect(paramsChanges({ ...draft, url: "https://h.test/s?q=a+b" }, params!).url).toBe("https://h.test/s?q=a%20b");
  });
});

describe("key-value rows", () => {
  /** The editor keeps no rows of its own: this owner stands in for the request editor's draft. */
  function mountRows(items: KeyValueEntry[], keyPlaceholder?: string) {
    const lists: KeyValueEntry[][] = [];
    const view = render(inStore(<KeyValueEditor items={items} keyPlaceholder={keyPlaceholder} onChange={(next) => lists.push(next)} />));
    const show = (next: KeyValueEntry[]) => view.rerender(inStore(<KeyValueEditor items={next} keyPlaceholder={keyPlaceholder} onChange={(list) => lists.push(list)} />));
    return { view, lists, show, heading: () => view.container.querySelector("[data-key-value-heading]")?.textContent ?? null };
  }

  it("shows the empty text without a heading, heads its columns Key and Value once a row exists, and brings the text back after the last removal", () => {
    const rows = mountRows([], "Header");
    expect(rows.view.container.textContent).toContain("No items yet.");
    expect(rows.heading()).toBeNull();
    click(getByRole("button", "Add"));
    expect(rows.lists[0]).toEqual([{ id: expect.any(String), key: "", value: "", enabled: true }]);

    rows.show(rows.lists[0]);
    expect(rows.heading()).toBe("KeyValue");
    expect(rows.view.container.textContent).not.toContain("No items yet.");
    click(getByRole("button", "Remove row"));
    rows.show(rows.lists[1]);
    expect(rows.lists[1]).toEqual([]);
    expect(rows.view.container.textContent).toContain("No items yet.");
  });

  it("changes and removes the row with that id and hands on the whole list", () => {
    const items = [row("a", "1"), row("b", "2"), row("c", "3", false)];
    const rows = mountRows(items);
    typeInto(field("Value", 1), "two");
    expect(rows.lists.at(-1)).toEqual([items[0], { ...items[1], value: "two" }, items[2]]);
    click(document.querySelectorAll('[aria-label="Enable row"]')[2]);
    expect(rows.lists.at(-1)).toEqual([items[0], items[1], { ...items[2], enabled: true }]);
    click(document.querySelectorAll('[aria-label="Remove row"]')[0]);
    expect(rows.lists.at(-1)).toEqual([items[1], items[2]]);
  });
});

describe("body type changes", () => {
  it.each([
    { name: "GET turns into POST for GraphQL", method: "GET", expected: "POST" },
    { name: "HEAD turns into POST for GraphQL", method: "HEAD", expected: "POST" },
    { name: "PUT stays PUT for GraphQL", method: "PUT", expected: "PUT" },
  ])("$name", ({ method, expected }) => {
    const editor = mountEditor({ method });
    openSection("Body");
    choose(field("Body type"), "graphql");
    expect(editor.draft().method).toBe(expected);
    expect(editor.draft().bodyType).toBe("graphql");
    expect(editor.draft().graphql?.query).toContain("query");
  });

  it("keeps the serialised GraphQL body when switching away from GraphQL", () => {
    const editor = mountEditor();
    openSection("Body");
    choose(field("Body type"), "graphql");
    const body = editor.draft().body;
    expect(body).toContain("__typename");
    choose(field("Body type"), "raw");
    expect(editor.draft()).toMatchObject({ bodyType: "raw", body });
  });

  it("adds one empty text field for Form Data only when there is none", () => {
    const editor = mountEditor();
    openSection("Body");
    choose(field("Body type"), "form-data");
    expect(editor.draft().formDataFields).toEqual([expect.objectContaining({ key: "", type: "text", value: "", enabled: true })]);
    const present = editor.draft().formDataFields;
    choose(field("Body type"), "json");
    choose(field("Body type"), "form-data");
    expect(editor.draft().formDataFields).toBe(present);
  });

  it("offers Binary File disabled, and choosing it changes nothing", () => {
    const editor = mountEditor({ bodyType: "json", body: "{}" });
    openSection("Body");
    const binary = field("Body type").querySelector<HTMLOptionElement>('option[value="binary"]')!;
    expect(binary.disabled).toBe(true);
    expect(binary.textContent).toBe("Binary File (Phase 2)");
    choose(field("Body type"), "binary");
    expect(editor.draft().bodyType).toBe("json");
    expect(bodyTypeChanges(createRequestDraft(), "binary")).toBeNull();
    expect(editor.unsaved()).toBe(false);
  });
});

describe("Beautify and Minify", () => {
  it.each([
    { name: "invalid JSON", body: '{"a": 1,' },
    { name: "an already formatted body", body: '{\n  "a": 1\n}' },
  ])("Beautify of $name writes nothing and marks nothing unsaved", ({ body }) => {
    const editor = mountEditor({ bodyType: "json", body });
    openSection("Body");
    const before = editor.draft();
    click(getByRole("button", "Beautify⇧⌥F"));
    expect(editor.draft()).toBe(before);
    expect(editor.unsaved()).toBe(false);
  });

  it("reformats valid JSON with two-space indentation and Minify packs it again", () => {
    const editor = mountEditor({ bodyType: "json", body: '{"a":[1,2]}' });
    openSection("Body");
    click(getByRole("button", "Beautify⇧⌥F"));
    expect(editor.draft().body).toBe('{\n  "a": [\n    1,\n    2\n  ]\n}');
    expect(editor.unsaved()).toBe(true);
    click(getByRole("button", "Minify"));
    expect(editor.draft().body).toBe('{"a":[1,2]}');
  });

  it("shows the method advisories as the body is typed, and their Set Content-Type keeps headers added meanwhile", () => {
    const editor = mountEditor({ method: "QUERY", bodyType: "json", body: "" });
    openSection("Body");
    const notes = () => [...document.querySelectorAll('[role="note"]')].map((note) => note.textContent);
    expect(notes()).toEqual([expect.stringContaining("QUERY usually includes a request body")]);
    typeInto(field("Request body"), '{"q": 1}');
    expect(notes()).toEqual([expect.stringContaining("Content-Type is missing")]);
    typeInto(field("Request body"), '{"q": 12}');
    act(() => {
      editor.store.dispatch(updateDraft({ tabId: TAB, changes: { headers: [row("X-Trace", "1")] } }));
    });
    typeInto(field("Request body"), '{"q": 123}');
    click(getByRole("button", "Set Content-Type"));
    expect(editor.draft().headers.map(({ key, value }) => [key, value])).toEqual([
      ["X-Trace", "1"],
      ["Content-Type", "application/json"],
    ]);
    expect(editor.draft().body).toBe('{"q": 123}');
    typeInto(field("Request body"), '{"create": 1}');
    expect(notes()).toEqual([expect.stringContaining("may modify state")]);
  });

  it("writes body text typed into the body editor", () => {
    const editor = mountEditor({ bodyType: "xml" });
    openSection("Body");
    typeInto(field("Request body"), "<a/>");
    expect(editor.draft().body).toBe("<a/>");
  });
});

describe("authentication", () => {
  function mountAuth(auth: RequestAuth, props: { collectionId?: string; allowInherit?: boolean } = {}) {
    const onChange = vi.fn();
    const view = render(inStore(<AuthEditor auth={auth} onChange={onChange} {...props} />));
    return { onChange, view };
  }

  it("drops the values typed for the old type when the type changes", () => {
    const editor = mountEditor({ auth: { type: "basic", basic: { username: "ann", password: "secret" } } });
    openSection("Authorization");
    choose(field("Type"), "bearer");
    expect(editor.draft().auth).toEqual({ type: "bearer" });
    typeInto(field("Token"), "t0k");
    expect(editor.draft().auth).toEqual({ type: "bearer", bearer: { token: "t0k" } });
    choose(field("Type"), "apikey");
    typeInto(field("Key"), "X-Key");
    expect(editor.draft().auth).toEqual({ type: "apikey", apikey: { key: "X-Key", value: "", addTo: "header" } });
  });

  it.each([
    { name: "without a collection Inherit is not offered", props: {}, offered: false },
    { name: "with a collection Inherit is offered", props: { collectionId: "c1" }, offered: true },
    { name: "allowInherit false never offers it", props: { collectionId: "c1", allowInherit: false }, offered: false },
    { name: "allowInherit true offers it without a collection", props: { allowInherit: true }, offered: true },
  ])("$name", ({ props, offered }) => {
    mountAuth({ type: "none" }, props);
    const values = Array.from(field("Type").querySelectorAll("option")).map((option) => option.value);
    expect(values.includes("inherit")).toBe(offered);
  });

  it("shows OAuth 2.0 disabled and its note for a stored record", () => {
    const { view } = mountAuth({ type: "oauth2", oauth2: { accessToken: "x" } });
    const option = field("Type").querySelector<HTMLOptionElement>('option[value="oauth2"]')!;
    expect(option.disabled).toBe(true);
    expect(option.textContent).toBe("OAuth 2.0 (Phase 3)");
    expect(view.container.textContent).toContain("OAuth 2.0 flow coming in Phase 3.");
  });

  it("turns a masked field visible while it holds {{ and hides it again without", () => {
    let value = "ab{";
    const store = createAppStore();
    const draw = () => inStore(<MaskedVariableInput aria-label="Secret" value={value} onChange={(next) => (value = next)} />, store);
    const view = render(draw());
    const rerender = () => view.rerender(draw());
    expect(field("Secret").getAttribute("type")).toBe("password");
    typeInto(field("Secret"), "ab{{");
    rerender();
    expect(field("Secret").getAttribute("type")).toBe("text");
    typeInto(field("Secret"), "ab");
    rerender();
    expect(field("Secret").getAttribute("type")).toBe("password");
  });
});

describe("form-data files", () => {
  const fileRow = (paths: string[]): FormDataField => ({ id: "f1", key: "upload", type: "file", value: `${paths.length} files`, enabled: true, filePaths: paths });

  it("adds only files not yet chosen and clears the older single path", () => {
    const next = withChosenFiles({ ...fileRow(["/a/one.txt"]), filePath: "/old" }, ["/a/one.txt", "/b/two.txt", "", "/b/two.txt"], true);
    expect(next).toEqual({ id: "f1", key: "upload", type: "file", value: "2 files", enabled: true, filePaths: ["/a/one.txt", "/b/two.txt"] });
    expect(withChosenFiles(fileRow(["/a"]), [], true)).toBeNull();
  });

  it("leaves a file row with the empty value when its last file is removed", () => {
    expect(withoutFile(fileRow(["/a/one.txt"]), "/a/one.txt")).toEqual({ id: "f1", key: "upload", type: "file", value: "", enabled: true });
  });

  it("keeps the selection label when a two-file row becomes Text", () => {
    expect(withFieldType(fileRow(["/a", "/b"]), "text")).toEqual({ id: "f1", key: "upload", type: "text", value: "2 files", enabled: true });
  });

  it("lists picked files by base name, ignores a cancelled dialog and adds to the list with Add Files", async () => {
    const answers: string[][] = [["/home/me/report.pdf"], [], ["/home/me/report.pdf", "C:\\data\\photo.png"]];
    let items: FormDataField[] = [{ id: "f1", key: "upload", type: "file", value: "", enabled: true }];
    const onChange = vi.fn((next: FormDataField[]) => (items = next));
    const store = createAppStore();
    const draw = () => inStore(<FormDataEditor items={items} onChange={onChange} chooseFiles={async () => answers.shift()!} />, store);
    const view = render(draw());
    await act(async () => getByRole("button", "Select Files").click());
    view.rerender(draw());
    expect(items[0]).toMatchObject({ value: "report.pdf", filePaths: ["/home/me/report.pdf"] });
    await act(async () => getByRole("button", "Add Files").click());
    expect(onChange).toHaveBeenCalledTimes(1);
    await act(async () => getByRole("button", "Add Files").click());
    view.rerender(draw());
    expect(items[0]).toMatchObject({ value: "2 files", filePaths: ["/home/me/report.pdf", "C:\\data\\photo.png"] });
    expect(Array.from(view.container.querySelectorAll("[data-file-list] span")).map((span) => span.textContent)).toEqual(["report.pdf", "photo.png"]);
  });
});

describe("sections", () => {
  beforeEach(() => localStorage.clear());

  it("shows nothing for a tab without a draft", () => {
    const store = createAppStore();
    const view = render(
      <Provider store={store as unknown as AppStore}>
        <RequestEditor tabId="none" />
      </Provider>,
    );
    expect(view.container.innerHTML).toBe("");
  });

  it("marks Scripts while a script is present and writes script edits", () => {
    const editor = mountEditor();
    const tab = getByRole("tab", "Scripts");
    expect(tab.textContent).toBe("Scripts");
    click(tab);
    typeInto(field("Pre Request"), "pm.environment.set('a', 1)");
    expect(editor.draft().scripts.preRequest).toBe("pm.environment.set('a', 1)");
    expect(tab.textContent).toBe("Scripts*");
  });

  it("disables Send while the tab is loading", () => {
    const editor = mountEditor();
    const send = getByRole("button", "Send") as HTMLButtonElement;
    expect(send.disabled).toBe(false);
    act(() => {
      editor.store.dispatch(setLoading({ tabId: TAB, loading: true }));
    });
    expect((getByRole("button", "Send") as HTMLButtonElement).disabled).toBe(true);
  });

  it("hands the load tester a snapshot of the request and opens it", () => {
    const auth: RequestAuth = { type: "bearer", bearer: { token: "t" } };
    const editor = mountEditor({ method: "PUT", url: "https://h.test/x", bodyType: "graphql", body: "", auth });
    click(getByRole("button", "API Testing"));
    const state = editor.store.getState();
    expect(state.ui.apiTestingOpen).toBe(true);
    expect(state.apiTesting.config).toMatchObject({ method: "PUT", url: "https://h.test/x", bodyType: "graphql", authType: "bearer", auth });
    expect(String(state.apiTesting.config.body)).toContain("__typename");
    expect(state.apiTesting.config.auth).not.toBe(editor.draft().auth);
  });
});
