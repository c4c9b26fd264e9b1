import { createServer, type Server } from "node:http";
import { buildSchema, graphql } from "graphql";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createGraphqlBody, createRequestDraft, type RequestDraft } from "../ui/foundation/model";
import { initDraft } from "../ui/foundation/store";
import { makeTestStore } from "../ui/foundation/appStore/testStore";
import { INTROSPECTION_QUERY, draftSchemaCacheKey, fetchSchema, getCachedSchema, schemaStatusText, type SchemaCacheEntry } from "../ui/requests/graphql";
import { buildRequestPayload, executeRequest } from "../ui/requests/payload";
import { startDataHost, type DataHost } from "./support/data-host";
import { closedPort, listenOnLoopback, readBody } from "./support/loopback.mjs";

const SDL = `
  type Query { hello(name: String): String!, users: [User!]! }
  type User { id: ID!, name: String }
  enum Role { ADMIN, GUEST }
`;
const schema = buildSchema(SDL);
const rootValue = { hello: ({ name }: { name?: string }) => `Hello, ${name ?? "world"}`, users: () => [{ id: "1", name: "Ada" }] };

interface Received {
  method: string;
  contentType: string;
  authorization: string;
  body: { query?: string; variables?: Record<string, unknown>; operationName?: string };
}

let host: DataHost;
let server: Server;
let endpoint: string;
const received: Received[] = [];

// A tiny GraphQL server: /graphql answers, /locked refuses as a server behind a login does, /html is a proxy's error page.
function graphqlServer(): Server {
  return createServer(async (request, response) => {
    const text = await readBody(request);
    if (request.url === "/locked") {
      response.writeHead(401, { "content-type": "application/json" }).end(JSON.stringify({ errors: [{ message: "Sign in to introspect" }], data: null }));
      return;
    }
    if (request.url === "/html") {
      response.writeHead(502, { "content-type": "text/html" }).end("<html><body>Bad gateway</body></html>");
      return;
    }
    const body = JSON.parse(text) as Received["body"];
    received.push({ method: request.method ?? "", contentType: request.headers["content-type"] ?? "", authorization: request.headers.authorization ?? "", body });
    const result = await graphql({ schema, source: body.query ?? "", rootValue, variableValues: body.variables, operationName: body.operationName });
    response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(result));
  });
}

beforeAll(async () => {
  host = await startDataHost();
  server = graphqlServer();
  endpoint = await listenOnLoopback(server);
});

afterAll(async () => {
  await new Promise((resolve) => server?.close(resolve));
  await host?.stop();
});

const graphqlDraft = (changes: Partial<RequestDraft> = {}): RequestDraft => ({
  ...createRequestDraft("GraphQL"),
  method: "POST",
  url: `${endpoint}/graphql`,
  bodyType: "graphql",
  graphql: createGraphqlBody("{ hello }"),
  ...changes,
});

async function runFetch(draft: RequestDraft) {
  const store = makeTestStore();
  store.dispatch(initDraft({ tabId: "graphql-tab", request: draft }));
  return store.dispatch(fetchSchema("graphql-tab"));
}

describe("GraphQL through execute_request", () => {
  it("loads the schema by introspection through the host and reports its type count", async () => {
    const draft = graphqlDraft({ auth: { type: "bearer", bearer: { token: "t0k" } } });
    const action = await runFetch(draft);
    expect(action.meta.requestStatus).toBe("fulfilled");
    const entry = action.payload as SchemaCacheEntry;

    const expected = Object.keys(schema.getTypeMap()).filter((name) => !name.startsWith("__")).length;
    expect(entry.typeCount).toBe(expected);
    expect(schemaStatusText({ entry })).toBe(`${expected} types · fetched just now`);
    expect(entry.endpoint).toBe(`${endpoint}/graphql`);
    expect(entry.docs.queries.map((field) => field.name)).toEqual(["hello", "users"]);
    expect(getCachedSchema(draftSchemaCacheKey(draft))).toBe(entry);

    const sent = received.at(-1)!;
    expect(sent).toMatchObject({ method: "POST", contentType: "application/json", authorization: "Bearer t0k" });
    expect(sent.body).toEqual({ query: INTROSPECTION_QUERY });
  });

  it.each([
    ["/locked", "Sign in to introspect"],
    ["/html", "Introspection response is not valid JSON"],
  ])("fails an introspection answered at %s with %j", async (path, message) => {
    const action = await runFetch(graphqlDraft({ url: `${endpoint}${path}` }));
    expect(action.meta.requestStatus).toBe("rejected");
    expect(action.payload).toBe(message);
  });

  it("fails with the host's error text when nothing listens", async () => {
    const port = await closedPort();
    const action = await runFetch(graphqlDraft({ url: `http://127.0.0.1:${port}/graphql` }));
    expect(action.meta.requestStatus).toBe("rejected");
    expect(action.payload).toContain(`127.0.0.1:${port}`);
  });

  it("sends a GraphQL body with its variables and chosen operation", async () => {
    const draft = graphqlDraft({
      graphql: { ...createGraphqlBody("query A { users { id } }\nquery B($name: String) { hello(name: $name) }"), variables: '{"name": "{{who}}"}', operationName: "B" },
    });
    const response = await executeRequest(buildRequestPayload(draft, { ignoreSsl: false, timeoutMs: 10_000, variables: { who: "Korvane" } }));
    expect(response.status).toBe(200);
    expect(JSON.parse(response.body)).toEqual({ data: { hello: "Hello, Korvane" } });
    expect(received.at(-1)!.body).toEqual({ query: draft.graphql!.query, variables: { name: "Korvane" }, operationName: "B" });
  });
});
