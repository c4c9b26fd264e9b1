import type { BodyType, RequestDraft } from "../../foundation/model";
import { withContentType } from "./advisories";

export interface QuerySample {
  id: string;
  name: string;
  description: string;
  method: "QUERY";
  bodyType: BodyType;
  contentType: string;
  body: string;
}

const json = (value: unknown): string => JSON.stringify(value, null, 2);

const SEARCH_USERS = ["query SearchUsers($q: String!) {", "  users(search: $q) {", "    id", "    name", "    email", "  }", "}"].join("\n");

export const QUERY_SAMPLES: readonly QuerySample[] = [
  {
    id: "query-json-search",
    name: "JSON Search",
    description: "Simple paginated search payload.",
    method: "QUERY",
    bodyType: "json",
    contentType: "application/json",
    body: json({ search: "Korvane", page: 1, limit: 20 }),
  },
  {
    id: "query-advanced-filter",
    name: "Advanced Filter",
    description: "Structured filters, sort, and includes.",
    method: "QUERY",
    bodyType: "json",
    contentType: "application/json",
    body: json({ filters: { category: "API", status: "active" }, sort: ["updatedAt"], include: ["owner"] }),
  },
  {
    id: "query-analytics",
    name: "Analytics Aggregation",
    description: "Time-range analytics query with group-by.",
    method: "QUERY",
    bodyType: "json",
    contentType: "application/json",
    body: json({ metric: "request_count", range: { from: "2026-01-01", to: "2026-07-01" }, groupBy: ["method", "status"], interval: "1d" }),
  },
  {
    id: "query-elasticsearch",
    name: "Elasticsearch-style",
    description: "Query DSL inspired search body.",
    method: "QUERY",
    bodyType: "json",
    contentType: "application/json",
    body: json({
      query: { bool: { must: [{ match: { title: "api client" } }], filter: [{ term: { status: "published" } }] } },
      from: 0,
      size: 25,
      sort: [{ updated_at: "desc" }],
    }),
  },
  {
    id: "query-graphql",
    name: "GraphQL over QUERY",
    description: "GraphQL document sent with HTTP QUERY (not the same as GraphQL's query operation).",
    method: "QUERY",
    bodyType: "graphql",
    contentType: "application/json",
    body: json({ query: SEARCH_USERS, variables: { q: "korvane" } }),
  },
];

export type QuerySampleChanges = Pick<RequestDraft, "method" | "bodyType" | "body" | "headers">;

/** The draft changes a template makes; nothing else of the draft changes. */
export function applyQuerySample(draft: Pick<RequestDraft, "headers">, sample: QuerySample): QuerySampleChanges {
  const headers = sample.contentType ? withContentType(draft.headers, sample.contentType) : draft.headers.map((header) => ({ ...header }));
  return { method: sample.method, bodyType: sample.bodyType, body: sample.body, headers };
}
