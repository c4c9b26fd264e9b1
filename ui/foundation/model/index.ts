// The records the page edits, stores and sends, and the pure helpers on them.
export { newId } from "./ids";
export {
  bodyTypeOptions,
  createFormDataField,
  createKeyValueRow,
  createRequestDraft,
  emptyScripts,
  type AuthType,
  type BodyType,
  type FormDataField,
  type FormDataFieldType,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
  type ScriptSet,
} from "./request";
export { HTTP_METHODS, getMethodInfo, httpMethods, methodClassName, type HttpMethodInfo, type MethodSemanticKind } from "./methods";
export { fileBaseName, formFieldFilePaths, formatFileSelection, normalizeFormDataField } from "./formData";
export {
  DEFAULT_GRAPHQL_VARIABLES,
  GRAPHQL_EXAMPLE_QUERY,
  checkGraphqlVariables,
  createGraphqlBody,
  getGraphqlBody,
  graphqlBodyForType,
  graphqlBodyFromText,
  graphqlBodyPatch,
  graphqlBodyToText,
  normalizeVariablesText,
  parseGraphqlVariables,
  type GraphqlBody,
  type GraphqlBodyPatchOptions,
  type GraphqlVariablesCheck,
} from "./graphql";
export { parseStoredBody, serializeDraftBody, type StoredBodyFields } from "./body";
export type {
  AppSettings,
  CollectionGraph,
  CollectionGraphRequest,
  FolderPresets,
  FolderRecord,
  FolderSettings,
  GraphFolder,
  HistoryEntry,
  PostResponseVar,
  RequestRecord,
  TabKind,
  TabRecord,
  ThemeSetting,
  WorkspaceLayout,
  WorkspaceRecord,
} from "./records";
