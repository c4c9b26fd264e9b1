import { createServer, type Server } from "node:http";
import { buildSchema, introspectionFromSchema } from "graphql";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listenOnLoopback } from "./support/loopback.mjs";
import { bootPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The GraphQL body editor in chromium against `korvane --serve`, with a
// GraphQL endpoint on 127.0.0.1 that answers every request with its schema.

const SCHEMA = buildSchema(`
  type User { id: ID!, name: String }
  type Query { user(id: ID!): User, count: Int }
  type Mutation { rename(id: ID!, name: String!): User }
`);

let endpoint: Server;
let endpointUrl: string;
let page: Page;
const scriptsLoaded: string[] = [];

beforeAll(async () => {
  endpoint = createServer((request, response) => {
    request.resume();
    request.on("end", () => {
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(JSON.stringify({ data: introspectionFromSchema(SCHEMA) }));
    });
  });
  endpointUrl = `${await listenOnLoopback(endpoint)}/graphql`;
  await startBrowserAndHost();
  page = await browser.context.newPage();
  page.on("request", (request) => {
    if (request.resourceType() === "script") scriptsLoaded.push(request.url());
  });
  await bootPage(page, host);
});

afterAll(async () => {
  await stopBrowserAndHost();
  await new Promise((resolve) => endpoint?.close(resolve));
});

const body = () => page.locator("[data-graphql-body]");
const loadedEditorChunks = () => scriptsLoaded.filter((url) => /MonacoEditor|editor\.api/.test(url));

describe("the GraphQL body editor", () => {
  it("loads the code editor only once a GraphQL body is shown", async () => {
    expect(loadedEditorChunks()).toEqual([]);
    await page.getByRole("tab", { name: "Body" }).click();
    await page.getByLabel("Body type").selectOption("graphql");
    await body().locator(".monaco-editor").first().waitFor({ timeout: 20_000 });
    expect(loadedEditorChunks().length).toBeGreaterThan(0);
  });

  it("colours the query's keywords apart from its names", async () => {
    // The editor merges neighbouring tokens of one colour into one span.
    const tokenClass = (text: RegExp) => body().locator(".view-lines span span", { hasText: text }).first().getAttribute("class");
    await expect.poll(() => tokenClass(/^query$/)).toBeTruthy();
    expect(await tokenClass(/^query$/)).not.toBe(await tokenClass(/Example/));
  });

  it("notes that GraphQL goes over POST while the method is GET", async () => {
    const note = body().getByText("GraphQL requests usually use POST.");
    expect(await note.count()).toBe(0);
    await page.getByLabel("Method").selectOption("GET");
    await note.waitFor();
    await page.getByLabel("Method").selectOption("POST");
    await note.waitFor({ state: "detached" });
  });

  it("fetches the schema by introspection, lists it and inserts a field into the query", async () => {
    await page.getByLabel("URL").first().fill(endpointUrl);
    await body().getByRole("button", { name: "Fetch schema" }).click();
    const status = body().locator("[data-schema-status]");
    await expect.poll(() => status.textContent(), { timeout: 20_000 }).toMatch(/^\d+ types · fetched just now$/);
    const docs = body().getByRole("complementary", { name: "GraphQL schema documentation" });
    await docs.getByRole("button", { name: /^user/ }).click();
    const text = () => body().locator(".monaco-editor .view-lines").first().innerText();
    await expect.poll(async () => (await text()).replace(/\u00a0/g, " ")).toContain("user(id: $id) {");
    expect(await body().getByRole("button", { name: "Refresh schema" }).count()).toBe(1);
  });
});
