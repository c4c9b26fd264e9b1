import { z } from "zod";
import { DEFAULT_GRAPHQL_VARIABLES } from "../../foundation/model";

// The documents of a workspace folder. Each schema fills in the defaults of a
// member that is absent; a member present with another type (null included)
// makes the document invalid. Loose objects keep unknown members.

const text = z.string();
const nonEmpty = z.string().min(1);
const integer = z.number().int();

export const zelkKvSchema = z.looseObject({
  id: text.optional(),
  key: text,
  value: text.default(""),
  enabled: z.boolean().default(true),
  secret: z.boolean().optional(),
});

export const zelkFormDataFieldSchema = z.looseObject({
  id: text.optional(),
  key: text,
  type: z.enum(["text", "file"]).default("text"),
  value: text.default(""),
  filePaths: z.array(text).optional(),
  enabled: z.boolean().default(true),
});

const zelkGraphqlSchema = z.object({
  query: text,
  variables: text.default(DEFAULT_GRAPHQL_VARIABLES),
  operationName: text.nullable().default(null),
  schemaSource: z.enum(["introspection", "sdl", "none"]).optional(),
  transport: z.enum(["http", "ws"]).optional(),
});

export const BODY_TYPES = ["none", "json", "form-data", "x-www-form-urlencoded", "raw", "xml", "html", "graphql", "binary"] as const;

export const zelkBodySchema = z.looseObject({
  type: z.enum(BODY_TYPES).default("none"),
  content: text.default(""),
  formData: z.array(zelkFormDataFieldSchema).optional(),
  graphql: zelkGraphqlSchema.optional(),
});

export const AUTH_TYPES = ["none", "inherit", "bearer", "apikey", "basic", "oauth2", "jwt", "custom"] as const;

export const zelkAuthSchema = z.looseObject({
  type: z.enum(AUTH_TYPES).default("none"),
  bearer: z.object({ token: text }).optional(),
  apikey: z.object({ key: text, value: text, addTo: z.enum(["header", "query"]).default("header") }).optional(),
  basic: z.object({ username: text, password: text }).optional(),
  oauth2: z.object({ accessToken: text }).optional(),
  jwt: z.object({ token: text }).optional(),
  custom: z.object({ key: text, value: text }).optional(),
});

export const zelkScriptsSchema = z.looseObject({
  preRequest: text.default(""),
  postResponse: text.default(""),
  tests: text.default(""),
});

const emptyScriptsRecord = () => ({ preRequest: "", postResponse: "", tests: "" });

export const zelkRequestSchema = z.looseObject({
  id: nonEmpty,
  name: nonEmpty,
  method: nonEmpty,
  url: text.default(""),
  headers: z.array(zelkKvSchema).default(() => []),
  query: z.array(zelkKvSchema).default(() => []),
  body: zelkBodySchema.default(() => ({ type: "none" as const, content: "" })),
  auth: zelkAuthSchema.default(() => ({ type: "none" as const })),
  scripts: zelkScriptsSchema.default(emptyScriptsRecord),
  variables: z.array(zelkKvSchema).default(() => []),
  tags: z.array(text).default(() => []),
  description: text.optional(),
  favorite: z.boolean().optional(),
  seq: integer.optional(),
  source: z
    .looseObject({
      kind: z.enum(["manual", "scanner"]).default("manual"),
      locked: z.boolean().default(false),
      routeFile: text.optional(),
      endpointId: text.optional(),
    })
    .optional(),
  createdAt: text.default(""),
  updatedAt: text.default(""),
});

export const zelkFolderMetaSchema = z.looseObject({
  id: text.optional(),
  name: text.optional(),
  seq: integer.optional(),
  description: text.optional(),
  headers: z.array(zelkKvSchema).optional(),
  variables: z.array(zelkKvSchema).optional(),
  postResponseVars: z
    .array(z.looseObject({ id: text.optional(), key: text, expr: text.default(""), enabled: z.boolean().default(true) }))
    .optional(),
  auth: zelkAuthSchema.optional(),
  scripts: zelkScriptsSchema.optional(),
  presets: z.looseObject({ defaultMethod: text.optional(), baseUrl: text.optional() }).optional(),
});

export const zelkEnvironmentSchema = z.looseObject({
  id: text.optional(),
  name: nonEmpty,
  seq: integer.default(0),
  variables: z.array(zelkKvSchema).default(() => []),
});

export const zelkWorkspaceSchema = z.looseObject({
  version: z.literal(1),
  id: nonEmpty,
  name: nonEmpty,
  description: text.optional(),
  activeEnvironment: text.optional(),
  createdAt: text.optional(),
  updatedAt: text.optional(),
});

export type ZelkKv = z.infer<typeof zelkKvSchema>;
export type ZelkFormDataField = z.infer<typeof zelkFormDataFieldSchema>;
export type ZelkBody = z.infer<typeof zelkBodySchema>;
export type ZelkAuth = z.infer<typeof zelkAuthSchema>;
export type ZelkScripts = z.infer<typeof zelkScriptsSchema>;
export type ZelkRequest = z.infer<typeof zelkRequestSchema>;
export type ZelkFolderMeta = z.infer<typeof zelkFolderMetaSchema>;
export type ZelkEnvironment = z.infer<typeof zelkEnvironmentSchema>;
export type ZelkWorkspace = z.infer<typeof zelkWorkspaceSchema>;
