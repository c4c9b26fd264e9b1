export * from "./constants";
export { GitNativeError, isGitNativeError, type GitNativeErrorCode } from "./errors";
export { compareNames, bySeqThenName } from "./collate";
export { createUid, pathUid } from "./ids";
export { decodeUtf8 } from "./text";
export { canonicalize, parseJson, serializeJson } from "./canonicalJson";
export { normalizePosix, resolveUnderRoot } from "./paths";
export { filenameFromName, requestFileName, suggestRequestRelativePath } from "./names";
export { hasMember, isPlainObject, member, overlay, setMember, type JsonObject } from "./members";
export {
  AUTH_TYPES,
  BODY_TYPES,
  zelkAuthSchema,
  zelkBodySchema,
  zelkEnvironmentSchema,
  zelkFolderMetaSchema,
  zelkFormDataFieldSchema,
  zelkKvSchema,
  zelkRequestSchema,
  zelkScriptsSchema,
  zelkWorkspaceSchema,
  type ZelkAuth,
  type ZelkBody,
  type ZelkEnvironment,
  type ZelkFolderMeta,
  type ZelkFormDataField,
  type ZelkKv,
  type ZelkRequest,
  type ZelkScripts,
  type ZelkWorkspace,
} from "./schemas";
export { validateDocument } from "./validate";
export { mergeSecretOverlay, stripSecretVariables } from "./secrets";
