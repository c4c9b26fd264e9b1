// The parts of the script API most scripts never reach: the request's
// editing, the variable scopes, cookies, iteration data, sendRequest and the
// execution controls. Inside a realm they are compiled only when a script
// first reaches one of them; compiling the whole API up front was most of
// what making a realm cost.
import type { ScopeName, ScriptRequest, SendRequestSpec, VariableChange } from "../protocol";
import { SCOPE_ORDER } from "../protocol";
import { messageText } from "./format";
import type { ApiCallbacks, ExecutionContext } from "./scriptApi";
import { blank, copy, has } from "./scriptMaps";

function parseUrl(text: string | undefined): URL | null {
  try {
    return text ? new URL(text) : null;
  } catch {
    return null;
  }
}

const REFERENCE = /\{\{\s*([^}]+?)\s*\}\}/g;

/** Writes a variable into its scope and the merged view, and reports the change. */
export type VariableWriter = (scope: ScopeName, key: string, value: unknown, reported: VariableChange["scope"]) => void;

export function createApiParts(state: ExecutionContext, callbacks: ApiCallbacks, write: VariableWriter, requestId: string) {
  const scopes = state.variableScopes;
  const changed = (patch: Partial<ScriptRequest>) => callbacks.onRequestChange(patch);
  const request = state.request;
  // An unset is reported too, so a value set earlier in the same script is not kept.
  const removed = (key: string, scope: VariableChange["scope"]) => callbacks.onVariableChange({ key, value: undefined, scope, unset: true });

  const requestApi = {
    get method() {
      return request.method;
    },
    get url() {
      return request.url;
    },
    get path() {
      return parseUrl(request.url)?.pathname ?? request.url;
    },
    get query() {
      const url = parseUrl(request.url);
      if (!url) return request.params;
      const map = blank();
      for (const [name, value] of url.searchParams) map[name] = value;
      return map;
    },
    get headers() {
      return copy(request.headers ?? {});
    },
    get body() {
      return request.body;
    },
    get auth() {
      return request.auth;
    },
    get cookies() {
      return copy(state.cookies);
    },
    setMethod(method: string) {
      changed({ method });
    },
    setURL(url: string) {
      changed({ url });
    },
    setHeader(name: string, value: string) {
      changed({ headers: { ...request.headers, [name]: value } });
    },
    removeHeader(name: string) {
      const headers = { ...request.headers };
      delete headers[name];
      changed({ headers });
    },
    setBody(value: unknown) {
      const body = typeof value === "string" ? value : value === undefined ? "" : (JSON.stringify(value) ?? "");
      let bodyType = request.bodyType;
      const headers = { ...request.headers };
      if (typeof value === "object" && value !== null) {
        bodyType = "json";
        if (!has(headers, "Content-Type") && !has(headers, "content-type")) headers["Content-Type"] = "application/json";
      } else if (bodyType === "none" && body !== "") {
        bodyType = "raw";
      }
      changed({ body, bodyType, headers });
    },
    addQuery(name: string, value: string) {
      const url = parseUrl(request.url);
      if (url) {
        url.searchParams.set(name, value);
        changed({ url: url.toString() });
      } else {
        changed({ params: { ...request.params, [name]: value } });
      }
    },
    removeQuery(name: string) {
      const url = parseUrl(request.url);
      if (url) {
        url.searchParams.delete(name);
        changed({ url: url.toString() });
      } else {
        const params = { ...request.params };
        delete params[name];
        changed({ params });
      }
    },
    abort() {
      state.aborted = true;
    },
  };

  const variablesApi = {
    get: (name: string) => (has(state.variables, name) ? state.variables[name] : undefined),
    set: (name: string, value: unknown) => write("local", name, value, "local"),
    unset: (name: string) => {
      for (const scope of SCOPE_ORDER) delete scopes[scope][name];
      delete state.variables[name];
      removed(name, "local");
    },
    clear: (scope?: string) => {
      if (scope !== undefined && (SCOPE_ORDER as readonly string[]).includes(scope)) scopes[scope as ScopeName] = blank();
    },
    replaceIn: (text: string) =>
      String(text).replace(REFERENCE, (whole, name: string) => {
        const key = name.trim();
        const value = has(state.variables, key) ? state.variables[key] : undefined;
        return value === undefined || value === null ? whole : typeof value === "string" ? value : messageText(value);
      }),
    exists: (name: string) => variablesApi.get(name) !== undefined,
    get all() {
      return copy(state.variables);
    },
  };

  const scopeValue = (scope: ScopeName, name: string) => (has(scopes[scope], name) ? scopes[scope][name] : undefined);
  const environmentApi = {
    get: (name: string) => scopeValue("environment", name) ?? scopeValue("global", name),
    set: (name: string, value: unknown) => write("environment", name, value, "environment"),
    unset: (name: string) => {
      delete scopes.environment[name];
      delete state.variables[name];
      removed(name, "environment");
    },
    get all() {
      return Object.assign(blank(), scopes.global, scopes.environment);
    },
  };
  const globalsApi = {
    get: (name: string) => scopeValue("global", name),
    set: (name: string, value: unknown) => write("global", name, value, "global"),
    unset: (name: string) => {
      delete scopes.global[name];
      removed(name, "global");
    },
    get all() {
      return copy(scopes.global);
    },
  };

  return {
    request: requestApi,
    environment: environmentApi,
    variables: variablesApi,
    globals: globalsApi,
    cookies: {
      get: (name: string) => (has(state.cookies, name) ? state.cookies[name] : undefined),
      set: (name: string, value: string) => {
        state.cookies[name] = value;
        callbacks.onCookieChange({ name, value });
      },
    },
    iterationData: {
      get: (name: string) => (has(state.iterationData, name) ? state.iterationData[name] : undefined),
      get all() {
        return copy(state.iterationData);
      },
    },
    visualizer: { set: (_template?: unknown, _data?: unknown) => undefined },
    sendRequest: async (spec: SendRequestSpec) => {
      const result = await callbacks.sendRequest(spec);
      return {
        code: result.status,
        status: result.statusText,
        headers: result.headers,
        body: result.body,
        json: () => JSON.parse(result.body),
        text: () => result.body,
        responseTime: result.time,
      };
    },
    execution: {
      skipRequest: () => {
        state.aborted = true;
      },
      setNextRequest: (name?: string) => {
        const trimmed = typeof name === "string" ? name.trim() : "";
        state.nextRequestName = trimmed === "" ? null : trimmed;
      },
    },
    info: {
      requestId,
      requestName: state.requestName || request.url || "",
      iteration: state.iteration,
      iterationCount: state.iterationCount,
    },
  };
}

export type ApiParts = ReturnType<typeof createApiParts>;
