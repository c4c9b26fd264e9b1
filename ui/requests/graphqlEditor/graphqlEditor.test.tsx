import { act, useState } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, stubResizeObserver } from "../../foundation/kit/testing";
import { createGraphqlBody, createRequestDraft, graphqlBodyPatch, type RequestDraft } from "../../foundation/model";
import { initDraft } from "../../foundation/store";
import { createAppStore as makeTestStore } from "../../foundation/appStore";
import { buildSchemaDocs, clearSchemaCache, draftSchemaCacheKey, putCachedSchema, type SchemaDocs, type SchemaField } from "../graphql";
import { GraphqlEditor, POST_NOTE, appendToQuery, formatGraphqlQuery } from "./GraphqlEditor";
import { graphqlMonarchLanguage } from "./graphqlLanguage";
import { installSchemaCompletion, schemaCompletions } from "./schemaCompletion";
import { SchemaDocsSidebar } from "./SchemaDocsSidebar";
import { fieldInsertText, filterSchemaDocs } from "./schemaDocs";

// The code editor library needs a real browser; a text field stands in for it here.
vi.mock("./CodeEditor", () => ({
  CodeEditor: ({ value, onChange, ariaLabel }: { value: string; onChange(value: string): void; ariaLabel?: string }) => (
    <textarea aria-label={ariaLabel} value={value} onChange={(event) => onChange(event.target.value)} />
  ),
}));

// A small reading of the grammar's rules, enough for single lines: each rule
// is tried in order at the position, its action names the token or switches state.
type Rule = [RegExp, unknown];
function tokenize(line: string): Array<[string, string]> {
  const language = graphqlMonarchLanguage as unknown as {
    tokenizer: Record<string, Rule[]>;
    keywords: string[];
    typeKeywords: string[];
    escapes: RegExp;
  };
  const stack = ["root"];
  const tokens: Array<[string, string]> = [];
  let at = 0;
  while (at < line.length) {
    const rules = language.tokenizer[stack[stack.length - 1]];
    let matched = false;
    for (const [pattern, action] of rules) {
      const source = pattern.source.replace("@escapes", language.escapes.source);
      const sticky = new RegExp(source, "y");
      sticky.lastIndex = at;
      const found = sticky.exec(line);
      if (!found || found[0] === "") continue;
      const text = found[0];
      let token: string;
      if (typeof action === "string") token = action;
      else if (action && typeof action === "object" && "cases" in action) {
        const cases = (action as { cases: Record<string, string> }).cases;
        token = language.keywords.includes(text) ? cases["@keywords"] : language.typeKeywords.includes(text) ? cases["@typeKeywords"] : cases["@default"];
      } else {
        const { token: named, next } = action as { token: string; next?: string };
        token = named;
        if (next === "@pop") stack.pop();
        else if (next) stack.push(next.slice(1));
      }
      if (token !== "white") tokens.push([text, token]);
      at += text.length;
      matched = true;
      break;
    }
    if (!matched) {
      tokens.push([line[at], "(none)"]);
      at += 1;
    }
  }
  return tokens;
}

const typeRef = (kind: string, name: string | null = null, ofType: unknown = null) => ({ kind, name, ofType }) as SchemaField["type"];
const field = (name: string, type: SchemaField["type"], args: string[] = [], description: string | null = null): SchemaField => ({
  name,
  description,
  args: args.map((arg) => ({ name: arg, description: null, type: typeRef("SCALAR", "ID"), defaultValue: null })),
  type,
  isDeprecated: false,
  deprecationReason: null,
});

function docsWith(typeCount: number): SchemaDocs {
  return {
    queries: [field("user", typeRef("OBJECT", "User"), ["id"], "One user"), field("count", typeRef("NON_NULL", null, typeRef("SCALAR", "Int")))],
    mutations: [field("addUser", typeRef("OBJECT", "User"))],
    subscriptions: [field("userAdded", typeRef("OBJECT", "User"))],
    types: Array.from({ length: typeCount }, (_, index) => ({
      kind: "OBJECT",
      name: `Type${index}`,
      description: index === 3 ? "holds the avatar" : null,
      fields: [field(index === 7 ? "email" : "id", typeRef("SCALAR", "ID"))],
    })),
    queryTypeName: "Query",
    mutationTypeName: "Mutation",
    subscriptionTypeName: "Subscription",
  };
}

describe("query colouring", () => {
  it.each<[string, Array<[string, string]>]>([
    ["query Me { id }", [["query", "keyword"], ["Me", "identifier"], ["{", "bracket"], ["id", "identifier"], ["}", "bracket"]]],
    ["fragment F on User", [["fragment", "keyword"], ["F", "identifier"], ["on", "keyword"], ["User", "identifier"]]],
    ["($id: ID!, $n: [Int])", [["(", "bracket"], ["$id", "variable"], [":", "operator"], ["ID", "type"], ["!", "operator"], ["$n", "variable"], [":", "operator"], ["[", "bracket"], ["Int", "type"], ["]", "bracket"], [")", "bracket"]]],
    ["user(first: 10) @skip", [["user", "identifier"], ["(", "bracket"], ["first", "identifier"], [":", "operator"], ["10", "number"], [")", "bracket"], ["@skip", "annotation"]]],
    ["# a comment { here }", [["# a comment { here }", "comment"]]],
    ['"open string', [['"open string', "string.invalid"]]],
    ['"a\\n\\u00e9\\q"', [['"', "string.quote"], ["a", "string"], ["\\n", "string.escape"], ["\\u00e9", "string.escape"], ["\\q", "string.escape.invalid"], ['"', "string.quote"]]],
    ["type T implements I & J | K = true", [["type", "keyword"], ["T", "identifier"], ["implements", "keyword"], ["I", "identifier"], ["&", "operator"], ["J", "identifier"], ["|", "operator"], ["K", "identifier"], ["=", "operator"], ["true", "keyword"]]],
    ["Stringy _private", [["Stringy", "identifier"], ["_private", "identifier"]]],
  ])("colours %j by the token rules", (line, expected) => {
    expect(tokenize(line)).toEqual(expected);
  });
});

describe("inserting from the docs", () => {
  it("binds each argument to a variable of its name and opens a selection for object types", () => {
    expect(fieldInsertText(field("user", typeRef("OBJECT", "User"), ["id"]))).toBe("user(id: $id) {\n  \n}");
    expect(fieldInsertText(field("count", typeRef("SCALAR", "Int")))).toBe("count");
    expect(fieldInsertText(field("pair", typeRef("SCALAR", "Int"), ["a", "b"]))).toBe("pair(a: $a, b: $b)");
  });

  it("looks through list and non-null wrappers for the named type", () => {
    const wrapped = typeRef("NON_NULL", null, typeRef("LIST", null, typeRef("NON_NULL", null, typeRef("UNION", "Result"))));
    expect(fieldInsertText(field("search", wrapped))).toBe("search {\n  \n}");
    expect(fieldInsertText(field("tags", typeRef("LIST", null, typeRef("SCALAR", "String"))))).toBe("tags");
  });

  it("appends to the query on a line of its own when no query editor is open", () => {
    expect(appendToQuery("query {\n}\n\n  ", "user")).toBe("query {\n}\nuser");
    expect(appendToQuery("   ", "user")).toBe("user");
  });
});

describe("searching the docs", () => {
  it("keeps root fields by name or description and types by their own or their fields' texts", () => {
    const docs = docsWith(10);
    const filtered = filterSchemaDocs(docs, "  AVATAR ");
    expect(filtered.types.map((type) => type.name)).toEqual(["Type3"]);
    expect(filterSchemaDocs(docs, "email").types.map((type) => type.name)).toEqual(["Type7"]);
    expect(filterSchemaDocs(docs, "one user").queries.map((item) => item.name)).toEqual(["user"]);
    expect(filterSchemaDocs(docs, "")).toMatchObject({ queries: docs.queries, types: docs.types });
  });
});

describe("the docs sidebar", () => {
  it("lists the first 80 matching types and only counts the subscriptions", () => {
    const inserted: string[] = [];
    const { container } = render(<SchemaDocsSidebar docs={docsWith(250)} onInsert={(text) => inserted.push(text)} />);
    const types = container.querySelectorAll("[data-schema-type]");
    expect(types).toHaveLength(80);
    expect(types[79].getAttribute("data-schema-type")).toBe("Type79");
    expect(container.textContent).toContain("Coming with WebSocket support. (1 in schema)");
    expect(container.textContent).not.toContain("userAdded");
    act(() => (types[0] as HTMLButtonElement).click());
    expect(inserted).toEqual(["Type0"]);
  });

  it("asks for a fetch while there is no schema", () => {
    const { container } = render(<SchemaDocsSidebar docs={null} onInsert={() => {}} />);
    expect(container.textContent).toBe("Schema docsFetch the schema to browse queries, mutations, and types.");
  });
});

describe("completion", () => {
  it("offers every root query and mutation field, the first 200 types and no subscriptions", () => {
    const offers = schemaCompletions(docsWith(250));
    expect(offers.slice(0, 3).map((offer) => [offer.label, offer.kind, offer.detail])).toEqual([
      ["user", "field", "Query · User"],
      ["count", "field", "Query · Int!"],
      ["addUser", "field", "Mutation · User"],
    ]);
    const types = offers.filter((offer) => offer.kind === "class");
    expect(types).toHaveLength(200);
    expect(types[199]).toMatchObject({ label: "Type199", detail: "OBJECT" });
    expect(offers.some((offer) => offer.label === "userAdded")).toBe(false);
  });

  it("replaces the provider installed before and installs none without docs", () => {
    const disposals: number[] = [];
    let installs = 0;
    const monaco = {
      languages: {
        CompletionItemKind: { Field: 3, Class: 5 },
        registerCompletionItemProvider: () => {
          const id = ++installs;
          return { dispose: () => disposals.push(id) };
        },
      },
    } as unknown as Parameters<typeof installSchemaCompletion>[0];
    installSchemaCompletion(monaco, docsWith(1));
    installSchemaCompletion(monaco, docsWith(2));
    installSchemaCompletion(monaco, null);
    expect(installs).toBe(2);
    expect(disposals).toEqual([1, 2]);
  });
});

describe("formatting", () => {
  it("prints a parsable query canonically and leaves a broken one alone", () => {
    expect(formatGraphqlQuery("query   A{user(id:1){name}}")).toBe("query A {\n  user(id: 1) {\n    name\n  }\n}");
    expect(formatGraphqlQuery("query {")).toBe("query {");
  });
});

function Harness({ initial, store }: { initial: RequestDraft; store: ReturnType<typeof makeTestStore> }) {
  const [draft, setDraft] = useState(initial);
  harnessDraft = draft;
  return (
    <Provider store={store}>
      <GraphqlEditor
        tabId="tab-1"
        draft={draft}
        theme="vs"
        onChange={(patch) => {
          patches.push(patch);
          setDraft((current) => ({ ...current, ...patch }));
          store.dispatch(initDraft({ tabId: "tab-1", request: { ...harnessDraft, ...patch } }));
        }}
      />
    </Provider>
  );
}
let harnessDraft: RequestDraft;
let patches: Array<Partial<RequestDraft>> = [];

function graphqlDraft(changes: Partial<RequestDraft> = {}, query = "query A { a }"): RequestDraft {
  const draft = { ...createRequestDraft(), method: "POST", url: "http://127.0.0.1:9/graphql", ...changes };
  return { ...draft, ...graphqlBodyPatch(draft, { ...createGraphqlBody(query), variables: "{}" }) };
}

function mount(draft: RequestDraft) {
  const store = makeTestStore();
  store.dispatch(initDraft({ tabId: "tab-1", request: draft }));
  return render(<Harness initial={draft} store={store} />);
}

describe("GraphqlEditor", () => {
  beforeEach(() => {
    stubResizeObserver();
    clearSchemaCache();
    patches = [];
  });

  it("warns that GraphQL goes over POST only for GET and HEAD", () => {
    for (const [method, shown] of [["GET", true], ["HEAD", true], ["POST", false]] as const) {
      const { container } = mount(graphqlDraft({ method }));
      expect(container.textContent?.includes(POST_NOTE)).toBe(shown);
    }
  });

  it("shows the picker with the first of two names while the body keeps no operation name", () => {
    const { container } = mount(graphqlDraft({}, "query First { a }\nquery Second { b }"));
    const trigger = container.querySelector("#graphql-operation");
    expect(trigger?.tagName).toBe("BUTTON");
    expect(trigger?.textContent).toContain("First");
    expect(patches).toEqual([]);
    expect(harnessDraft.graphql?.operationName).toBeNull();
  });

  it("offers a name field with the single operation's name as placeholder and reports blank text as none", () => {
    const { container } = mount(graphqlDraft({}, "query Only { a }"));
    const input = container.querySelector<HTMLInputElement>("input#graphql-operation")!;
    expect(input.placeholder).toBe("Only");
    typeInto(input, "   ");
    expect(harnessDraft.graphql?.operationName).toBeNull();
    typeInto(input, " Only");
    expect(harnessDraft.graphql?.operationName).toBe(" Only");
  });

  it("gives a GraphQL draft without its body record the normalised body", () => {
    const draft = { ...createRequestDraft(), method: "POST", bodyType: "graphql" as const, body: '{"query":"{ a }"}' };
    mount(draft);
    expect(patches[0]?.graphql).toMatchObject({ query: "{ a }", operationName: null });
  });

  it("marks the variables tab and explains the failure while the variables are no JSON object", () => {
    const draft = graphqlDraft();
    const { container } = mount({ ...draft, graphql: { ...draft.graphql!, variables: "[1]" } });
    const variablesTab = [...container.querySelectorAll("[role=tab]")].find((tab) => tab.textContent?.startsWith("Variables"))!;
    expect(variablesTab.textContent).toBe("Variables!");
    act(() => {
      variablesTab.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
      variablesTab.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    });
    expect(container.querySelector("[role=alert]")?.textContent).toBe("Variables must be valid JSON: Variables must be a JSON object");
  });

  it("beautifies and minifies the variables, leaving text that is no JSON alone", () => {
    const draft = graphqlDraft();
    const { container } = mount({ ...draft, graphql: { ...draft.graphql!, variables: '{"a": [1,  2]}' } });
    const variablesTab = [...container.querySelectorAll("[role=tab]")].find((tab) => tab.textContent?.startsWith("Variables"))!;
    act(() => variablesTab.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 })));
    const press = (text: string) => act(() => [...container.querySelectorAll("button")].find((button) => button.textContent === text)!.click());
    press("Minify");
    expect(harnessDraft.graphql?.variables).toBe('{"a":[1,2]}');
    press("Beautify");
    expect(harnessDraft.graphql?.variables).toBe('{\n  "a": [\n    1,\n    2\n  ]\n}');
    const before = patches.length;
    typeInto(container.querySelector<HTMLTextAreaElement>('textarea[aria-label="GraphQL variables"]')!, "{oops");
    press("Beautify");
    expect(harnessDraft.graphql?.variables).toBe("{oops");
    expect(patches.length).toBe(before + 1);
  });

  it("shows a cached schema for the request and inserts a field at the end of the query", () => {
    const draft = graphqlDraft();
    const docs = buildSchemaDocs({ queryType: { name: "Query" }, types: [] });
    putCachedSchema(draftSchemaCacheKey(draft), { endpoint: draft.url, docs: { ...docs, queries: [field("user", typeRef("OBJECT", "User"), ["id"])] }, schemaJson: {}, typeCount: 4 });
    const { container } = mount(draft);
    expect(container.querySelector("[data-schema-status]")?.textContent).toBe("4 types · fetched just now");
    expect(container.textContent).toContain("Refresh schema");
    const userButton = [...container.querySelectorAll("aside button")].find((button) => button.textContent?.startsWith("user"))!;
    act(() => (userButton as HTMLButtonElement).click());
    expect(harnessDraft.graphql?.query).toBe("query A { a }\nuser(id: $id) {\n  \n}");
  });

  it("shows the fetch failure in the status line and keeps the body", async () => {
    const { container } = mount(graphqlDraft({ url: "   " }));
    const fetchButton = [...container.querySelectorAll("button")].find((button) => button.textContent === "Fetch schema")!;
    await act(async () => fetchButton.click());
    expect(container.querySelector("[data-schema-status]")?.textContent).toBe("Enter a GraphQL endpoint URL first");
    expect(patches).toEqual([]);
  });
});

function typeInto(input: HTMLInputElement | HTMLTextAreaElement, text: string) {
  act(() => {
    const prototype = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    const setter = Object.getOwnPropertyDescriptor(prototype, "value")!.set!;
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
