/** Where the editor's language service finds the script API's declarations. */
export const SCRIPT_TYPINGS_PATH = "ts:korvane-globals.d.ts";

/** The script API as the editor sees it: completion, hovers and type errors. */
export const SCRIPT_API_TYPINGS = `/**
 * Korvane script API — available as globals in Pre Request / Post Response / Tests.
 * Type \`zv.\` to see what is available.
 */

interface KorvaneRequestApi {
  method: string;
  url: string;
  path: string;
  body: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  cookies: Record<string, string>;
  auth: any;
  setMethod(method: string): void;
  setURL(url: string): void;
  /**
   * Set a request header.
   * @example zv.request.setHeader("X-Demo", "1");
   */
  setHeader(key: string, value: string): void;
  removeHeader(key: string): void;
  /**
   * Set the request body. Pass a string, or an object (auto JSON.stringify + json body type).
   * @example zv.request.setBody({ name: "Korvane", ok: true });
   * @example zv.request.setBody('{"name":"Korvane","ok":true}');
   */
  setBody(body: string | object | number | boolean | null): void;
  addQuery(key: string, value: string): void;
  removeQuery(key: string): void;
  abort(): void;
}

interface KorvaneResponseExpectation {
  to: KorvaneResponseExpectation;
  be: KorvaneResponseExpectation;
  have: KorvaneResponseExpectation;
  status(code: number): void;
  header(name: string, value?: string): void;
  jsonBody(path: string, expected?: any): void;
  responseTimeBelow(ms: number): void;
  json: boolean;
  success: boolean;
}

interface KorvaneResponseApi {
  status: number;
  statusText: string;
  headers: Record<string, string>;
  cookies: Record<string, string>;
  body: string;
  size: number;
  time: number;
  responseSize: number;
  json(): any;
  text(): string;
  getHeader(name: string): string | undefined;
  hasHeader(name: string): boolean;
  to: KorvaneResponseExpectation;
}

interface KorvaneVariablesApi {
  get(key: string): string | undefined;
  set(key: string, value: string): void;
  unset(key: string): void;
  clear(scope?: string): void;
  replaceIn(text: string): string;
  exists(key: string): boolean;
  all: Record<string, string>;
}

interface KorvaneCookiesApi {
  get(name: string): string | undefined;
  set(name: string, value: string): void;
}

interface KorvaneConsoleApi {
  log(...values: any[]): void;
  info(...values: any[]): void;
  warn(...values: any[]): void;
  error(...values: any[]): void;
  debug(...values: any[]): void;
  table(value: any): void;
}

interface KorvaneExpectation {
  to: KorvaneExpectation;
  be: KorvaneExpectation;
  have: KorvaneExpectation;
  equal(expected: any): void;
  eql(expected: any): void;
  oneOf(values: any[]): void;
  below(limit: number): void;
  above(limit: number): void;
  a(typeName: string): void;
  json: { schema(schema: any): void };
  readonly true: void;
  readonly false: void;
  readonly null: void;
  readonly undefined: void;
  readonly empty: void;
}

interface KorvaneSendRequestSpec {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

interface KorvaneSendRequestResponse {
  code: number;
  status: string;
  headers: Record<string, string>;
  body: string;
  json(): any;
  text(): string;
  responseTime: number;
}

interface KorvaneScriptApi {
  /** Outgoing request (also \`zv.req\`). */
  request: KorvaneRequestApi;
  req: KorvaneRequestApi;
  /** Response — only in Post Response / Tests scripts. */
  response?: KorvaneResponseApi;
  /** Active environment variables. */
  environment: KorvaneVariablesApi;
  collectionVariables: KorvaneVariablesApi;
  globals: KorvaneVariablesApi;
  /** Local / temporary variables for this request. */
  variables: KorvaneVariablesApi;
  cookies: KorvaneCookiesApi;
  iterationData: { get(key: string): any; all: Record<string, any> };
  visualizer: { set(template: string, data?: any): void };
  console: KorvaneConsoleApi;
  /** Register a named test assertion (Tests / Post Response). */
  test(name: string, fn: () => void): void;
  expect(value: any): KorvaneExpectation;
  sendRequest(spec: KorvaneSendRequestSpec): Promise<KorvaneSendRequestResponse>;
  execution: { skipRequest(): void; setNextRequest(name: string): void };
  info: { requestId: string; requestName: string; iteration: number; iterationCount: number };
}

interface KorvaneBruApi extends KorvaneScriptApi {
  setVar(key: string, value: string): void;
  getVar(key: string): string | undefined;
  getEnvVar(key: string): string | undefined;
  setEnvVar(key: string, value: string): void;
  getBody(): string | undefined;
  getStatus(): number | undefined;
}

interface KorvaneResApi {
  getStatus(): number;
  getBody(): any;
  getHeaders(): Record<string, string>;
  getResponseTime(): number;
}

/** Primary Korvane script API (short alias). Type \`zv.\` for suggestions. */
declare const zv: KorvaneScriptApi;
/** Primary Korvane script API. */
declare const korvane: KorvaneScriptApi;
/** @deprecated Postman compatibility; use \`zv\` or \`korvane\`. */
declare const pm: KorvaneScriptApi;
/** @deprecated For scripts written for another tool's \`bru\` object; use \`zv\` or \`korvane\`. */
declare const bru: KorvaneBruApi;
declare const res: KorvaneResApi | undefined;
`;
