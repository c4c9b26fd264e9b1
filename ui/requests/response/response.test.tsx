import { act, Profiler } from "react";
import { Provider } from "react-redux";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addTab, setDraft, setLoading, updateDraft, setResponse, setScriptPipelineResult, setScriptRunning, type PipelineResult, type StoredResponse } from "../../foundation/store";
import { createAppStore, type AppStore } from "../../foundation/appStore";
import { STATUS_COLOR_CLASSES } from "../../foundation/format";
import { click, pressAndRelease, render } from "../../foundation/kit/testing";
import { createRequestDraft } from "../../foundation/model";
import { ResponseBodyView } from "./ResponseBodyView";
import { useResponseViewState, type ResponseViewState } from "./useResponseViewState";
import {
  HTML_PREVIEW_POLICY,
  accessPathSegment,
  buildHtmlPreviewDocument,
  detectResponseFormat,
  firstScriptError,
  jsonAccessPath,
  responseContentType,
  responseStatusColor,
  sniffBodyFormat,
  timingRows,
} from "./responseFormat";
import { ResponsePanel } from "./ResponsePanel";

// The code editor cannot run in jsdom; a plain stand-in shows what it would be given.
vi.mock("./CodeView", () => ({
  CodeView: ({ value, language }: { value: string; language: string }) => (
    <pre data-code-language={language}>{value}</pre>
  ),
}));

const TAB = "tab-1";

function response(overrides: Partial<StoredResponse> = {}): StoredResponse {
  return {
    status: 200,
    status_text: "OK",
    headers: { "content-type": "application/json" },
    set_cookies: [],
    final_url: null,
    body: '{"items":[{"id":7,"display name":"Ada"}]}',
    size_bytes: 40,
    duration_ms: 12,
    timing: { total_ms: 12.4, ttfb_ms: 8.6, connect_ms: null, dns_ms: null },
    error: null,
    request_method: "get",
    ...overrides,
  };
}

let store: AppStore;
let clipboard: { writeText: ReturnType<typeof vi.fn> };

beforeEach(() => {
  store = createAppStore();
  clipboard = { writeText: vi.fn(() => Promise.resolve()) };
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
});

afterEach(() => {
  vi.useRealTimers();
});

function show(stored?: StoredResponse) {
  if (stored) store.dispatch(setResponse({ tabId: TAB, response: stored }));
  return render(
    <Provider store={store}>
      <ResponsePanel tabId={TAB} />
    </Provider>,
  );
}

const button = (container: HTMLElement, name: string) =>
  Array.from(container.querySelectorAll("button")).find((element) => (element.getAttribute("aria-label") ?? element.textContent)?.trim() === name);
const shownView = (container: HTMLElement) => container.querySelector("[data-response-view]")!;
const selectTab = async (container: HTMLElement, name: string) => {
  const tab = Array.from(container.querySelectorAll('[role="tab"]')).find((element) => element.textContent?.startsWith(name))!;
  await pressAndRelease(tab);
};

describe("the status colour", () => {
  it.each([
    [0, "other"],
    [100, "other"],
    [199, "other"],
    [200, "success"],
    [299, "success"],
    [304, "redirect"],
    [404, "error"],
    [503, "error"],
  ] as const)("gives status %s the %s colour", (status, kind) => {
    expect(responseStatusColor(status)).toBe(STATUS_COLOR_CLASSES[kind]);
  });

  it("shows a failure record's category without a status number, muted, with its detail in the error strip", () => {
    const { container } = show(response({ status: 0, status_text: "Connection", error: "Connection refused", body: "", size_bytes: 0, headers: {} }));
    const status = container.querySelector("[data-status]")!;
    expect(status.textContent).toBe("Connection");
    expect(status.className).toContain("text-muted-foreground");
    expect(container.querySelector("[data-error-strip]")!.textContent).toBe("Connection refused");
    expect(container.querySelector("[data-status-line]")!.textContent).toContain("0 B");
    expect(shownView(container).textContent).toBe("(empty body)");
  });
});

describe("body classification", () => {
  it.each([
    { why: "a problem+json type is JSON whatever the body", type: "application/problem+json; charset=utf-8", body: "oops", format: "json" },
    { why: "an XHTML type is HTML", type: "application/xhtml+xml", body: "", format: "html" },
    { why: "an XML type is XML", type: "text/xml", body: "{}", format: "xml" },
    { why: "an ECMAScript type is JavaScript", type: "application/ecmascript", body: "", format: "javascript" },
    { why: "text/csv is text even when the body starts with a brace", type: "text/csv", body: "{a,b}", format: "text" },
    { why: "an image type leaves it to the body", type: "image/png", body: " [1,2]", format: "json" },
    { why: "no type and white space only is text", type: null, body: "  \n ", format: "text" },
    { why: "no type and a doctype is HTML", type: null, body: "<!DOCTYPE  html><p>", format: "html" },
    { why: "no type and <HTML> is HTML in any case", type: null, body: "<HTML>", format: "html" },
    { why: "no type and an XML declaration is XML", type: null, body: "<?xml version='1.0'?><a/>", format: "xml" },
    { why: "no type and an element is XML", type: null, body: "<note-1 id='2'>", format: "xml" },
    { why: "no type and a bare less-than is text", type: null, body: "< 3", format: "text" },
    { why: "no type and JSON after a long run of white space", type: null, body: `${" \n".repeat(5000)}{"a":1}`, format: "json" },
    { why: "no type and HTML just past the start read", type: null, body: `${" ".repeat(4090)}<!doctype html><p>`, format: "html" },
    { why: "no type and a long body of white space is text", type: null, body: " ".repeat(10_000), format: "text" },
  ])("$why", ({ type, body, format }) => {
    expect(detectResponseFormat(type ? { "Content-Type": type } : {}, body)).toBe(format);
  });

  it("reads the media type of the first content-type header in any case", () => {
    expect(responseContentType({ "x-a": "1", "CONTENT-TYPE": " Text/HTML ; charset=x", "content-type": "application/json" })).toBe("text/html");
    expect(responseContentType({})).toBe("");
    expect(sniffBodyFormat("")).toBe("text");
  });

  it("pretty-prints a JSON body and offers Code/Tree, Pretty print and Minify", () => {
    const { container } = show(response());
    expect(container.querySelector("[data-code-language]")!.getAttribute("data-code-language")).toBe("json");
    expect(container.querySelector("[data-code-language]")!.textContent).toBe(JSON.stringify(JSON.parse(response().body), null, 2));
    for (const name of ["Code", "Tree", "Pretty print", "Minify", "Copy", "Download"]) expect(button(container, name), name).toBeDefined();
  });

  it("shows a broken body of a JSON type unchanged, with the switch but without Pretty print and Minify, and the tree falls back to code", () => {
    const { container } = show(response({ body: '{"items": [1,' }));
    expect(button(container, "Pretty print")).toBeUndefined();
    expect(button(container, "Minify")).toBeUndefined();
    click(button(container, "Tree")!);
    expect(container.querySelector("[data-code-language]")!.textContent).toBe('{"items": [1,');
  });

  it("shows a scalar JSON body in the code view when the tree is asked for", () => {
    const { container } = show(response({ body: "42" }));
    click(button(container, "Tree")!);
    expect(container.querySelector("[data-code-language]")!.textContent).toBe("42");
    expect(container.querySelector('[title="Click to copy access path"]')).toBeNull();
  });

  it("shows a plain text body unchanged, and no toolbar over an empty one", () => {
    const { container, rerender } = show(response({ headers: { "content-type": "text/plain" }, body: "hello" }));
    expect(container.querySelector("[data-code-language]")!.getAttribute("data-code-language")).toBe("plaintext");
    expect(button(container, "Code")).toBeUndefined();
    act(() => store.dispatch(setResponse({ tabId: TAB, response: response({ headers: {}, body: "" }) })));
    rerender(
      <Provider store={store}>
        <ResponsePanel tabId={TAB} />
      </Provider>,
    );
    expect(container.querySelector("[data-body-toolbar]")).toBeNull();
    expect(shownView(container).textContent).toBe("(empty body)");
  });

  it("renders an HTML body in a frame that runs no scripts, and lists it when Preview is switched off", () => {
    const { container } = show(response({ headers: { "content-type": "text/html" }, body: "<p>hi</p><script>parent.hit = 1</script>" }));
    const frame = container.querySelector("iframe")!;
    expect(frame.title).toBe("HTML response preview");
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin allow-popups-to-escape-sandbox");
    expect(frame.getAttribute("srcdoc")).toContain(HTML_PREVIEW_POLICY);
    click(container.querySelector("#html-preview-toggle")!);
    expect(container.querySelector("iframe")).toBeNull();
    expect(container.querySelector("[data-code-language]")!.getAttribute("data-code-language")).toBe("html");
  });
});

describe("the preview document", () => {
  const head = `<head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="${HTML_PREVIEW_POLICY}"></head>`;
  it.each([
    { why: "empty text gives an empty page", html: "  ", document: `<!DOCTYPE html><html>${head}<body></body></html>` },
    { why: "a fragment is wrapped", html: " <b>x</b> ", document: `<!DOCTYPE html><html>${head}<body><b>x</b></body></html>` },
    {
      why: "a whole page keeps its doctype first, the policy right after it",
      html: "<!doctype html><html><head><img src=x></head></html>",
      document: `<!doctype html><meta http-equiv="Content-Security-Policy" content="${HTML_PREVIEW_POLICY}"><html><head><img src=x></head></html>`,
    },
    {
      why: "a page without a doctype gets the policy first",
      html: "<p>a</p><HTML >",
      document: `<meta http-equiv="Content-Security-Policy" content="${HTML_PREVIEW_POLICY}"><p>a</p><HTML >`,
    },
  ])("$why", ({ html, document }) => {
    expect(buildHtmlPreviewDocument(html)).toBe(document);
  });
});

describe("access paths", () => {
  it.each([
    [["items", 0, "id"], "data.items[0].id"],
    [["items", 0, "display name"], 'data.items[0]["display name"]'],
    [["2"], "data[2]"],
    [["$ref", "_x1"], "data.$ref._x1"],
    [['say "hi"'], 'data["say \\"hi\\""]'],
    [["1a"], 'data["1a"]'],
    [[], "data"],
  ] as const)("writes %j as %s", (keys, path) => {
    expect(jsonAccessPath(keys)).toBe(path);
  });

  it("gives a number key the bracket form", () => {
    expect(accessPathSegment(3)).toBe("[3]");
  });

  it("copies the path of a clicked key, marks it, and drops the bubble after two seconds without folding the node", async () => {
    vi.useFakeTimers();
    const { container } = show(response());
    click(button(container, "Tree")!);
    const key = (path: string) => container.querySelector(`[data-json-path='${path}']`)!;
    for (const [path, copied] of [
      ["data.items[0].id", "data.items[0].id"],
      ['data.items[0]["display name"]', 'data.items[0]["display name"]'],
    ]) {
      await act(async () => {
        key(path).dispatchEvent(new MouseEvent("click", { bubbles: true }));
        await Promise.resolve();
      });
      expect(clipboard.writeText).toHaveBeenLastCalledWith(copied);
      expect(container.querySelector("[data-copied-path]")!.textContent).toBe(copied);
      expect(key(path).className).toContain("bg-muted");
    }
    // The node "items" stays open after its own key was clicked.
    await act(async () => key("data.items").dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(key("data.items[0].id")).not.toBeNull();
    act(() => vi.advanceTimersByTime(2000));
    expect(container.querySelector("[data-copied-path]")).toBeNull();
  });

  it("ignores a refused clipboard write when copying a path", async () => {
    clipboard.writeText.mockImplementation(() => Promise.reject(new Error("denied")));
    const { container } = show(response());
    click(button(container, "Tree")!);
    await act(async () => container.querySelector("[data-json-path='data.items[0].id']")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(container.querySelector("[data-copied-path]")!.textContent).toBe("data.items[0].id");
  });
});

describe("the JSON tree", () => {
  const tree = (value: unknown) => {
    const body = JSON.stringify(value);
    const { container } = show(response({ body, size_bytes: body.length }));
    click(button(container, "Tree")!);
    return container;
  };
  const key = (container: HTMLElement, path: string) => container.querySelector(`[data-json-path='${path}']`);
  const row = (container: HTMLElement, path: string) => key(container, path)!.parentElement!;

  it("starts with containers from the fourth level folded and toggles a node from its arrow or its row", async () => {
    const container = tree({ a: { b: { c: { d: "deep" } } }, n: null });
    expect(key(container, "data.a.b.c")).not.toBeNull();
    expect(key(container, "data.a.b.c.d")).toBeNull();
    expect(row(container, "data.n").textContent).toBe('"n": null');

    await act(async () => row(container, "data.a.b.c").querySelector<HTMLButtonElement>('button[aria-label="Expand"]')!.click());
    expect(row(container, "data.a.b.c.d").textContent).toBe('"d": "deep"');

    await act(async () => row(container, "data.a").dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(key(container, "data.a.b")).toBeNull();
    expect(row(container, "data.a").textContent).toContain("{…}");
  });

  it("draws only a window of a long list and moves it with the scroll position", async () => {
    const items = Array.from({ length: 5000 }, (_, index) => ({ id: index, name: `item ${index}` }));
    const container = tree({ items });
    const drawn = () => container.querySelectorAll("[data-json-path]").length;
    expect(key(container, "data.items[0].id")).not.toBeNull();
    expect(drawn()).toBeLessThan(200);

    const scroller = row(container, "data.items").closest<HTMLElement>(".overflow-auto")!;
    await act(async () => {
      scroller.scrollTop = Number.MAX_SAFE_INTEGER;
      scroller.dispatchEvent(new Event("scroll"));
    });
    expect(key(container, "data.items[4999].name")).not.toBeNull();
    expect(key(container, "data.items[0].id")).toBeNull();
    expect(drawn()).toBeLessThan(200);
  });

  it("shows a long string whole on one row", () => {
    const long = "x".repeat(5000);
    const container = tree({ long });
    expect(row(container, "data.long").textContent).toBe(`"long": "${long}"`);
    expect(row(container, "data.long").className).toContain("whitespace-pre");
  });
});

describe("copy and minify", () => {
  it("puts the minified text on the clipboard and reads Copied for a moment, while a refused write shows nothing", async () => {
    vi.useFakeTimers();
    const { container } = show(response({ body: '{\n  "a": [1, 2]\n}' }));
    click(button(container, "Minify")!);
    expect(container.querySelector("[data-code-language]")!.textContent).toBe('{"a":[1,2]}');
    await act(async () => button(container, "Copy")!.click());
    expect(clipboard.writeText).toHaveBeenCalledWith('{"a":[1,2]}');
    expect(button(container, "Copied")).toBeDefined();
    act(() => vi.advanceTimersByTime(1200));
    expect(button(container, "Copy")).toBeDefined();

    clipboard.writeText.mockImplementation(() => Promise.reject(new Error("denied")));
    await act(async () => button(container, "Copy")!.click());
    expect(button(container, "Copied")).toBeUndefined();
  });

  it("keeps the minified text for the same body again, and drops it for a different one", () => {
    const first = response({ body: '{ "a": 1 }' });
    const { container } = show(first);
    click(button(container, "Minify")!);
    act(() => store.dispatch(setResponse({ tabId: TAB, response: { ...first, duration_ms: 99 } })));
    expect(container.querySelector("[data-code-language]")!.textContent).toBe('{"a":1}');
    act(() => store.dispatch(setResponse({ tabId: TAB, response: response({ body: '{ "b": 2 }' }) })));
    expect(container.querySelector("[data-code-language]")!.textContent).toBe('{\n  "b": 2\n}');
  });
});

describe("the views of a response", () => {
  it("offers Pretty, Raw, Headers, Timing and Tests, and shows the raw body and the headers in their order", async () => {
    const { container } = show(response({ headers: { "content-type": "text/plain", "x-b": "2" }, body: "raw text" }));
    expect(Array.from(container.querySelectorAll('[role="tab"]')).map((tab) => tab.textContent)).toEqual(["Pretty", "Raw", "Headers", "Timing", "Tests"]);
    await selectTab(container, "Raw");
    expect(shownView(container).textContent).toBe("raw text");
    await selectTab(container, "Headers");
    expect(Array.from(shownView(container).querySelectorAll("tr")).map((row) => row.textContent)).toEqual(["content-typetext/plain", "x-b2"]);
  });

  it("says so when there are no headers and the raw body is empty", async () => {
    const { container } = show(response({ headers: {}, body: "" }));
    await selectTab(container, "Headers");
    expect(shownView(container).textContent).toBe("No headers");
    await selectTab(container, "Raw");
    expect(shownView(container).textContent).toBe("(empty body)");
  });

  it("lists the transfer timings, rounded, with em dashes for missing ones, then the script stages", async () => {
    const pipeline: PipelineResult = { timeline: [{ stage: "pre-request", durationMs: 3.6, success: false, error: "boom" }], preRequest: { error: "boom" } };
    expect(timingRows(response().timing, pipeline).map((row) => [row.label, row.value])).toEqual([
      ["Total", 12.4],
      ["TTFB", 8.6],
      ["Connect", null],
      ["DNS", null],
      ["pre-request", 3.6],
    ]);
    store.dispatch(setScriptPipelineResult({ tabId: TAB, result: pipeline }));
    const { container } = show(response());
    await selectTab(container, "Timing");
    expect(shownView(container).textContent).toBe("Total12 msTTFB9 msConnect—DNS—Pre-requestboom4 ms");
    expect(container.querySelector("[data-error-strip]")!.textContent).toBe("Script (Pre-request): boom");
    expect(container.querySelector("[data-status-line]")!.textContent).toContain("Script failed");
  });

  it("shows the method on the wire in capitals", () => {
    const { container } = show(response());
    expect(container.querySelector('[title="HTTP method placed on the wire"]')!.textContent).toBe("GET");
  });

  it("offers the GraphQL view for a GraphQL-shaped body and for a GraphQL request whose answer is not", async () => {
    const { container } = show(response({ body: '{"data":{"a":1},"errors":[]}' }));
    expect(Array.from(container.querySelectorAll('[role="tab"]')).map((tab) => tab.textContent)).toContain("GraphQL");
    await selectTab(container, "GraphQL");
    expect(shownView(container).textContent).not.toContain("GraphQL returned errors");

    act(() => store.dispatch(setResponse({ tabId: TAB, response: response({ headers: { "content-type": "text/html" }, body: "<html>bad gateway</html>" }) })));
    expect(shownView(container).getAttribute("data-response-view")).toBe("pretty");
    act(() => store.dispatch(setDraft({ tabId: TAB, request: { ...createRequestDraft(), bodyType: "graphql" } })));
    expect(shownView(container).getAttribute("data-response-view")).toBe("graphql");
    expect(container.querySelector("[data-code-language]")!.textContent).toBe("null");
    const errorsTab = Array.from(container.querySelectorAll("button")).find((element) => element.textContent === "Errors")!;
    expect(errorsTab.disabled).toBe(true);
  });
});

describe("what the panel shows", () => {
  it("shows the sending view alone while the first send of a tab is out", () => {
    store.dispatch(setLoading({ tabId: TAB, loading: true }));
    const { container } = show();
    expect(container.textContent).toContain("Sending request");
    expect(container.textContent).toContain("Waiting for response...");
    expect(container.querySelector("[data-status-line]")).toBeNull();
  });

  it("keeps the stored response mounted but hidden under the sending view, and shows the same view when the answer is in", () => {
    store.dispatch(setResponse({ tabId: TAB, response: response() }));
    const { container } = show();
    const statusLine = container.querySelector("[data-status-line]")!;
    act(() => store.dispatch(setLoading({ tabId: TAB, loading: true })));
    expect(container.textContent).toContain("Sending request");
    expect(container.querySelector("[data-status-line]")).toBe(statusLine);
    // Covered by the waiting view and out of reach of the keyboard and assistive technology.
    expect(statusLine.closest("[aria-hidden]")?.hasAttribute("inert")).toBe(true);

    act(() => {
      store.dispatch(setLoading({ tabId: TAB, loading: false }));
      store.dispatch(setResponse({ tabId: TAB, response: response({ status: 201, status_text: "Created" }) }));
    });
    expect(container.textContent).not.toContain("Sending request");
    expect(container.querySelector("[data-status-line]")).toBe(statusLine);
    expect(statusLine.closest("[aria-hidden]")).toBeNull();
    expect(statusLine.closest("[inert]")).toBeNull();
    expect(container.querySelector("[data-status]")!.textContent).toBe("201 Created");
  });

  it("shows the tests alone when there is no response, and the empty view when there is nothing", () => {
    const { container } = show();
    expect(container.querySelector("[data-status-line]")).toBeNull();
    expect(container.textContent).not.toContain("Tests");
    act(() =>
      store.dispatch(setScriptPipelineResult({ tabId: TAB, result: { timeline: [], tests: { testResults: [{ name: "ok", status: "passed", durationMs: 1 }] } } })),
    );
    expect(container.textContent).toMatch(/^Tests/);
    expect(container.textContent).toContain("ok");
  });

  it("selects Tests when the number of results rises, and again only after it dropped in between", async () => {
    const three = { timeline: [], tests: { testResults: ["a", "b", "c"].map((name) => ({ name, status: "passed" as const, durationMs: 1 })) } };
    const { container } = show(response());
    act(() => store.dispatch(setScriptPipelineResult({ tabId: TAB, result: three })));
    expect(shownView(container).getAttribute("data-response-view")).toBe("tests");
    expect(container.querySelector("[data-status-line]")!.textContent).toContain("3 passed");
    await selectTab(container, "Raw");
    act(() => store.dispatch(setScriptPipelineResult({ tabId: TAB, result: three })));
    expect(shownView(container).getAttribute("data-response-view")).toBe("raw");
    act(() => store.dispatch(setScriptRunning({ tabId: TAB, running: true })));
    act(() => store.dispatch(setScriptPipelineResult({ tabId: TAB, result: { timeline: [] } })));
    act(() => store.dispatch(setScriptPipelineResult({ tabId: TAB, result: three })));
    expect(shownView(container).getAttribute("data-response-view")).toBe("tests");
  });

  it("is not drawn again for a key typed into the URL, and is for a new method", () => {
    store.dispatch(setDraft({ tabId: TAB, request: { ...createRequestDraft("R"), method: "QUERY" } }));
    store.dispatch(setResponse({ tabId: TAB, response: response({ status: 405, status_text: "Method Not Allowed" }) }));
    const commits: string[] = [];
    const { container } = render(
      <Provider store={store}>
        <Profiler id="response" onRender={(_, phase) => commits.push(phase)}>
          <ResponsePanel tabId={TAB} />
        </Profiler>
      </Provider>,
    );
    commits.length = 0;
    act(() => store.dispatch(updateDraft({ tabId: TAB, changes: { url: "http://127.0.0.1/a" } })));
    expect(commits).toEqual([]);
    expect(container.textContent).toContain("This server may not support HTTP QUERY.");
    act(() => store.dispatch(updateDraft({ tabId: TAB, changes: { method: "GET" } })));
    expect(commits).toEqual(["update"]);
    expect(container.textContent).not.toContain("This server may not support HTTP QUERY.");
  });

  it("finds the first failed script stage in running order", () => {
    expect(firstScriptError({ timeline: [], tests: { error: "t" }, postResponse: { error: "p" } })).toEqual({ phase: "Post-response", message: "p" });
    expect(firstScriptError({ timeline: [] })).toBeNull();
    expect(firstScriptError(undefined)).toBeNull();
  });
});

describe("the format choice", () => {
  let latest: ResponseViewState;
  function Probe({ body, headers }: { body: string; headers: Record<string, string> }) {
    latest = useResponseViewState(body, headers);
    return null;
  }

  it("turns the preview off for Raw and on again for Auto over an HTML body, and starts over for a new body", () => {
    const html = { "content-type": "text/html" };
    const { rerender } = render(<Probe body="<p>x</p>" headers={html} />);
    expect([latest.effectiveFormat, latest.showPreview, latest.bodyRevision]).toEqual(["html", true, 0]);
    act(() => latest.handleFormatChange("text"));
    expect([latest.effectiveFormat, latest.showPreview, latest.isHtml]).toEqual(["text", false, false]);
    act(() => latest.handleFormatChange("auto"));
    expect(latest.showPreview).toBe(true);

    act(() => latest.setJsonViewMode("tree"));
    act(() => latest.handleFormatChange("json"));
    rerender(<Probe body="<p>x</p>" headers={html} />);
    expect([latest.format, latest.jsonViewMode, latest.bodyRevision]).toEqual(["json", "tree", 0]);
    rerender(<Probe body="<p>y</p>" headers={html} />);
    expect([latest.format, latest.jsonViewMode, latest.previewEnabled, latest.bodyRevision]).toEqual(["auto", "code", true, 1]);
  });

  it("shows (empty body) in the preview of a blank body forced to HTML", () => {
    function Harness() {
      latest = useResponseViewState(" \n ", {});
      return <ResponseBodyView body={" \n "} editorTheme="vs" view={latest} />;
    }
    const { container } = render(<Harness />);
    expect(latest.effectiveFormat).toBe("text");
    act(() => latest.handleFormatChange("html"));
    expect(latest.showPreview).toBe(true);
    expect(container.querySelector("iframe")).toBeNull();
    expect(container.textContent).toBe("(empty body)");
  });
});

describe("download", () => {
  it.each([
    { why: "a JSON body", stored: response(), name: "response.json", type: "application/json;charset=utf-8" },
    { why: "a text body", stored: response({ headers: { "content-type": "text/plain" }, body: "hi" }), name: "response.txt", type: "text/plain;charset=utf-8" },
  ])("offers $why as $name through the web view's own download", ({ stored, name, type }) => {
    const blobs: Blob[] = [];
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: (blob: Blob) => (blobs.push(blob), "blob:x"), revokeObjectURL: () => {} }));
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    const { container } = show(stored);
    click(button(container, "Download")!);
    expect(clicked).toEqual([name]);
    expect(blobs[0].type).toBe(type);
  });
});

describe("the QUERY hint", () => {
  it("asks to retry a refused QUERY as POST or GET, and the GET retry drops the body and marks the tab unsaved", () => {
    store.dispatch(setDraft({ tabId: TAB, request: { ...createRequestDraft(), method: "QUERY", bodyType: "json", body: "{}" } }));
    store.dispatch(addTab({ id: TAB, title: "Q", kind: "request" }));
    const { container } = show(response({ status: 405, status_text: "Method Not Allowed" }));
    expect(container.textContent).toContain("This server may not support HTTP QUERY. Retry as POST or GET.");
    click(button(container, "→ GET")!);
    const draft = store.getState().request.drafts[TAB];
    expect([draft.method, draft.bodyType, draft.body]).toEqual(["GET", "none", ""]);
    expect(store.getState().tabs.tabs.find((tab) => tab.id === TAB)!.unsaved).toBe(true);
  });
});
