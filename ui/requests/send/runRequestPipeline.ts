import type { FolderRecord, RequestDraft } from "../../foundation/model";
import type { HttpResponsePayload } from "../../foundation/host";
import { testErrorMessage, type ScriptTestResult } from "../../foundation/store";
import { cookiesForUrl, cookieValueMap, type CookieRecord } from "../cookies";
import { applyFolderInheritance, collectPostResponseVars, extractPostResponseVariables, getFolderChain, joinStageScripts } from "../folderSettings";
import { buildRequestPayload, executeRequest } from "../payload";
import {
  DEFAULT_SCRIPT_TIMEOUT_MS,
  applyScriptRequestChanges,
  flattenScopes,
  scopesFromVariables,
  scriptRunner,
  toScriptRequest,
  toScriptResponse,
  type PipelineResult,
  type ScriptLogEntry,
  type ScriptRequestSender,
  type VariableScopes,
} from "../scriptRunner";
import { findVariableReferences, setVariable, substituteRequestVariables, unresolvedUrlMessage, variableValueText } from "../variables";
import { createNestedRequestSender, type SendSettings } from "./nestedRequest";
import { applyScriptCookieChanges } from "./scriptCookies";
import { validateRequest } from "./validateRequest";

export const RUN_CANCELLED = "Run cancelled";
export const PRE_REQUEST_FAILED = "Pre-request script failed";
export const SKIP_REASON = "skipRequest";

export interface RequestPipelineInput {
  request: RequestDraft;
  variables: Readonly<Record<string, unknown>>;
  cookies: readonly CookieRecord[];
  folders?: readonly FolderRecord[];
  settings: SendSettings;
  requestName?: string;
  iterationData?: Record<string, unknown>;
  iteration?: number;
  iterationCount?: number;
  signal?: AbortSignal;
  /** The sender of the scripts' own requests; by default one over this run's variables and cookies. */
  onSendRequest?: ScriptRequestSender;
}

export interface RequestPipelineResult {
  request: RequestDraft;
  resolvedRequest: RequestDraft;
  response: HttpResponsePayload | null;
  skipped: boolean;
  skipReason?: string;
  nextRequestName?: string | null;
  pipeline: PipelineResult;
  scriptVariables: VariableScopes;
  variables: Record<string, unknown>;
  logs: ScriptLogEntry[];
  tests: ScriptTestResult[];
  durationMs: number;
  errorMessage?: string;
}

function overlay(target: Record<string, unknown>, source: Readonly<Record<string, unknown>>): void {
  for (const name of Object.keys(source)) setVariable(target, name, source[name]);
}

// The scripts got every variable in their scopes, so what their scopes hold
// afterwards is the whole map: a name a script unset everywhere is gone.
function replaceWith(target: Record<string, unknown>, source: Readonly<Record<string, unknown>>): void {
  for (const name of Object.keys(target)) if (!Object.hasOwn(source, name)) delete target[name];
  overlay(target, source);
}

function checkCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new Error(RUN_CANCELLED);
}

const stagesOf = (pipeline: PipelineResult) => [pipeline.preRequest, pipeline.postResponse, pipeline.tests];

// An empty jar matches no URL: the common case skips parsing the URL.
function scriptCookieMap(jar: readonly CookieRecord[], url: string): Record<string, string> {
  return jar.length === 0 ? {} : cookieValueMap(cookiesForUrl(jar, url));
}

/** Why an exchange counts as failed: the transport error, a script error, else the first failed test. */
function exchangeError(response: HttpResponsePayload, pipeline: PipelineResult, tests: readonly ScriptTestResult[]): string | undefined {
  if (response.error) return response.error;
  const scriptError = [pipeline.postResponse, pipeline.tests].find((stage) => stage?.error)?.error?.message;
  if (scriptError) return scriptError;
  const failed = tests.find((test) => test.status === "failed");
  if (failed) return testErrorMessage(failed) || `Test failed: ${failed.name}`;
  return undefined;
}

/** One request through inheritance, the script stages, substitution, checks, the exchange and the extractors. */
export async function runRequestPipeline(input: RequestPipelineInput): Promise<RequestPipelineResult> {
  const started = performance.now();
  const { settings, signal } = input;

  const chain = getFolderChain(input.request.collectionId, input.folders ?? []);
  const inherited = applyFolderInheritance(input.request, chain);
  const variables: Record<string, unknown> = { ...inherited.folderVariables };
  overlay(variables, input.variables);
  for (const [name, value] of Object.entries(input.iterationData ?? {})) {
    if (value !== null && value !== undefined) setVariable(variables, name, variableValueText(value));
  }
  const scripts = joinStageScripts(inherited.folderScripts, input.request.scripts);
  const requestName = input.requestName ?? input.request.name;
  const iteration = { iterationData: input.iterationData, iteration: input.iteration, iterationCount: input.iterationCount };
  const preSender = input.onSendRequest ?? createNestedRequestSender(settings, { ...variables }, input.cookies);

  checkCancelled(signal);
  const writtenUrl = inherited.request.url;
  const pre = await scriptRunner.runPipeline({
    requestId: input.request.id,
    requestName,
    request: toScriptRequest(inherited.request),
    preRequestScript: scripts.preRequest,
    variables: scopesFromVariables(variables),
    cookies: scriptCookieMap(input.cookies, writtenUrl),
    ...iteration,
    options: { timeoutMs: DEFAULT_SCRIPT_TIMEOUT_MS, onSendRequest: preSender, signal },
  });
  replaceWith(variables, flattenScopes(pre.variables));
  const cookies = applyScriptCookieChanges(input.cookies, writtenUrl, pre.preRequest?.cookieChanges ?? []);
  const preLogs = pre.preRequest?.logs ?? [];
  const preTests = pre.preRequest?.tests ?? [];

  const stopped = (request: RequestDraft, resolvedRequest: RequestDraft, fields: Partial<RequestPipelineResult>): RequestPipelineResult => ({
    request,
    resolvedRequest,
    response: null,
    skipped: false,
    nextRequestName: pre.nextRequestName,
    pipeline: pre,
    scriptVariables: pre.variables,
    variables,
    logs: preLogs,
    tests: preTests,
    durationMs: performance.now() - started,
    ...fields,
  });

  if (pre.preRequest) {
    const changed = applyScriptRequestChanges(inherited.request, pre.request);
    if (pre.preRequest.aborted) return stopped(changed, inherited.request, { skipped: true, skipReason: SKIP_REASON });
    if (!pre.preRequest.success) return stopped(changed, inherited.request, { errorMessage: pre.preRequest.error?.message || PRE_REQUEST_FAILED });
  }

  const request = pre.preRequest ? applyScriptRequestChanges(inherited.request, pre.request) : inherited.request;
  const resolvedRequest = substituteRequestVariables(request, variables);
  const unresolved = findVariableReferences(resolvedRequest.url);
  if (unresolved.length > 0) return stopped(request, resolvedRequest, { errorMessage: unresolvedUrlMessage(unresolved) });
  const invalid = validateRequest(resolvedRequest);
  if (invalid !== null) return stopped(request, resolvedRequest, { errorMessage: invalid });

  checkCancelled(signal);
  const payload = buildRequestPayload(resolvedRequest, { ...settings, variables, cookies });
  // The http stage is the host call alone: rendering the payload is the page's work, not the exchange's.
  const exchangeStarted = performance.now();
  const response = await executeRequest(payload);
  const exchangeMs = performance.now() - exchangeStarted;

  const post = await scriptRunner.runPipeline({
    requestId: input.request.id,
    requestName,
    request: toScriptRequest(request),
    response: toScriptResponse(response),
    postResponseScript: scripts.postResponse,
    testScript: scripts.tests,
    variables: pre.variables,
    cookies: scriptCookieMap(cookies, resolvedRequest.url),
    ...iteration,
    options: {
      timeoutMs: DEFAULT_SCRIPT_TIMEOUT_MS,
      onSendRequest: input.onSendRequest ?? createNestedRequestSender(settings, { ...variables }, cookies),
      signal,
    },
  });
  replaceWith(variables, flattenScopes(post.variables));
  overlay(variables, extractPostResponseVariables(collectPostResponseVars(chain), response.body ?? ""));

  const pipeline: PipelineResult = {
    ...post,
    preRequest: pre.preRequest,
    nextRequestName: post.nextRequestName ?? pre.nextRequestName,
    aborted: pre.aborted,
    timeline: [
      ...pre.timeline,
      { stage: "http", durationMs: exchangeMs, success: response.status > 0 && !response.error, ...(response.error ? { error: response.error } : {}) },
      ...post.timeline,
    ],
  };
  const logs = stagesOf(pipeline).flatMap((stage) => stage?.logs ?? []);
  const tests = stagesOf(pipeline).flatMap((stage) => stage?.tests ?? []);
  return {
    request,
    resolvedRequest,
    response,
    skipped: false,
    nextRequestName: pipeline.nextRequestName,
    pipeline,
    scriptVariables: post.variables,
    variables,
    logs,
    tests,
    durationMs: performance.now() - started,
    errorMessage: exchangeError(response, pipeline, tests),
  };
}
