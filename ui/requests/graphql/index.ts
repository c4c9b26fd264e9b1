// GraphQL requests: checking a body, choosing its operation, fetching and caching the schema, reading results.
export { graphqlBodyError, listOperationNames, operationNamesOfQuery, validateGraphqlBody, type GraphqlIssue } from "./validate";
export { INTROSPECTION_QUERY, introspectionRequestBody, parseIntrospectionResponse, type IntrospectionResult } from "./introspection";
export {
  buildSchemaDocs,
  formatTypeRef,
  type SchemaDocs,
  type SchemaField,
  type SchemaInputValue,
  type SchemaTypeDoc,
  type SchemaTypeRef,
} from "./schemaModel";
export {
  SCHEMA_CACHE_TTL_MS,
  authCacheTag,
  clearSchemaCache,
  draftSchemaCacheKey,
  getCachedSchema,
  putCachedSchema,
  schemaCacheKey,
  type SchemaCacheEntry,
} from "./schemaCache";
export {
  INTROSPECTION_MIN_TIMEOUT_MS,
  fetchSchema,
  introspectionDraft,
  introspectionPayload,
  withJsonContentType,
  type IntrospectionPayloadOptions,
} from "./fetchSchema";
export { analyzeGraphqlResponse, type GraphqlResponseAnalysis } from "./analyzeResponse";
export { formatFetchedAgo, schemaStatusText } from "./schemaStatus";
