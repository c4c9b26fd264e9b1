import type { RequestAuth } from "../../foundation/model";
import type { ScriptTestResult } from "../../foundation/store";
import type { ScriptRequest, ScriptResponse, SendRequestResult, SendRequestSpec } from "../../scripting";
import type { VariableScope, VariableScopes } from "../variables";

/** What a script sees of a request; `headers` and `params` are name → value maps. */
export type ScriptRequestView = Omit<ScriptRequest, "auth"> & { auth?: RequestAuth };

/** What a script sees of a response. */
export type ScriptResponseView = ScriptResponse;

/** A request a script sends itself, and the page's answer. */
export type ScriptSendRequestSpec = SendRequestSpec;
export type ScriptSendRequestResult = SendRequestResult;

export type ScriptRequestSender = (spec: ScriptSendRequestSpec) => Promise<ScriptSendRequestResult>;

export interface ScriptLogEntry {
  id?: string;
  timestamp?: number;
  level: string;
  message: string;
  scriptType?: string;
  requestId?: string;
  [key: string]: unknown;
}

export interface ScriptVariableChange {
  key: string;
  value: unknown;
  scope: VariableScope;
  /** The name was removed: from that scope, or from every scope when the scope is "local". */
  unset?: true;
}

export interface ScriptCookieChange {
  name: string;
  value: string;
}

/** One stage's outcome. */
export interface ScriptExecutionResult {
  success: boolean;
  durationMs?: number;
  /** The script skipped or aborted the request, or ran out of time. */
  aborted: boolean;
  error?: { message: string; stack?: string; line?: number; column?: number };
  logs: ScriptLogEntry[];
  tests: ScriptTestResult[];
  variableChanges: ScriptVariableChange[];
  /** Absent when the check failed or the limit passed. */
  cookieChanges?: ScriptCookieChange[];
  /** A full copy of the request at the script's last change. */
  requestChanges?: ScriptRequestView;
  nextRequestName?: string | null;
}

export type PipelineStage = "pre-request" | "http" | "post-response" | "tests";

export interface PipelineTimelineEntry {
  stage: PipelineStage;
  durationMs: number;
  success: boolean;
  error?: string;
}

export interface PipelineResult {
  preRequest?: ScriptExecutionResult;
  postResponse?: ScriptExecutionResult;
  tests?: ScriptExecutionResult;
  /** The scope map after the stages run, each stage's changes applied in order. */
  variables: VariableScopes;
  /** The request view with every stage's request changes folded in. */
  request: ScriptRequestView;
  nextRequestName?: string | null;
  timeline: PipelineTimelineEntry[];
  /** True when the pre-request stage skipped or aborted the request. */
  aborted: boolean;
}

export interface ScriptRunOptions {
  timeoutMs: number;
  onSendRequest?: ScriptRequestSender;
  signal?: AbortSignal;
}

/** One call of `runPipeline`: the pre-request stage, or the post-response and test stages. */
export interface ScriptPipelineInput {
  requestId: string;
  requestName: string;
  request: ScriptRequestView;
  variables: VariableScopes;
  cookies: Record<string, string>;
  iterationData?: Record<string, unknown>;
  iteration?: number;
  iterationCount?: number;
  options: ScriptRunOptions;
  preRequestScript?: string;
  response?: ScriptResponseView;
  postResponseScript?: string;
  testScript?: string;
}

export interface ScriptRunner {
  runPipeline(input: ScriptPipelineInput): Promise<PipelineResult>;
}
