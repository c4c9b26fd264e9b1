// @vitest-environment node
import type { UnknownAction } from "@reduxjs/toolkit";
import { describe, expect, it } from "vitest";
import { createRequestDraft } from "../model";
import { clearAllScriptExecutions, clearScriptExecution, scriptExecutionReducer, setScriptPipelineResult, setScriptRunning } from "./scriptExecutionSlice";
import { initDraft, removeDraft, replaceDrafts, requestReducer, setDraft, updateDraft, type RequestState } from "./requestSlice";
import { clearResponse, replaceResponses, responseReducer, setLoading, setResponse, type StoredResponse } from "./responseSlice";
import { settingsReducer, setTheme, updateSettings } from "./settingsSlice";
import { createAppStore } from "../appStore";
import { initialRequestTabId } from "./tabsSlice";
import { setToolsPanelTab, toggleScriptConsole, uiReducer } from "./uiSlice";

const draft = createRequestDraft("Login");
const response = { status: 200, status_text: "OK", body: "{}" } as StoredResponse;

describe("the root store", () => {
  it("holds every area's slice, in order, and starts with one Untitled Request tab that has a draft", () => {
    const state = createAppStore().getState();
    expect(Object.keys(state)).toEqual([
      "tabs", "request", "response", "collections", "history", "settings", "ui", "scanner", "environments",
      "scriptExecution", "cookies", "workspaces", "runner", "collectionSettings", "networkLog", "git", "apiTesting", "filesystemSync",
    ]);
    expect(state.tabs.activeTabId).toBe(initialRequestTabId);
    expect(state.tabs.tabs.map((tab) => tab.title)).toEqual(["Untitled Request"]);
    expect(state.request.drafts[initialRequestTabId].name).toBe("Untitled Request");
    expect(state.workspaces).toEqual({ workspaces: [], activeWorkspaceId: "default-workspace", switching: false });
    expect(state.settings.loaded).toBe(false);
  });
});

describe("the request slice", () => {
  const start: RequestState = { drafts: { t1: draft } };
  it.each<{ name: string; action: UnknownAction; check: (next: RequestState) => void }>([
    { name: "initDraft with a draft sets it", action: initDraft({ tabId: "t2", request: draft }), check: (next) => expect(next.drafts.t2).toBe(draft) },
    { name: "initDraft without one makes a new draft", action: initDraft({ tabId: "t1" }), check: (next) => expect(next.drafts.t1.id).not.toBe(draft.id) },
    { name: "updateDraft copies top-level fields", action: updateDraft({ tabId: "t1", changes: { url: "http://x", headers: [] } }), check: (next) => expect(next.drafts.t1).toEqual({ ...draft, url: "http://x", headers: [] }) },
    { name: "updateDraft of a tab without draft changes nothing", action: updateDraft({ tabId: "none", changes: { url: "x" } }), check: (next) => expect(next).toEqual(start) },
    { name: "setDraft sets it", action: setDraft({ tabId: "t9", request: draft }), check: (next) => expect(Object.keys(next.drafts)).toEqual(["t1", "t9"]) },
    { name: "removeDraft deletes it", action: removeDraft("t1"), check: (next) => expect(next.drafts).toEqual({}) },
    { name: "replaceDrafts replaces the map", action: replaceDrafts({ x: draft }), check: (next) => expect(Object.keys(next.drafts)).toEqual(["x"]) },
  ])("$name", ({ action, check }) => check(requestReducer(start, action)));
});

describe("the response slice", () => {
  it.each<{ name: string; action: UnknownAction; expected: unknown }>([
    { name: "setLoading sets the flag", action: setLoading({ tabId: "b", loading: true }), expected: { responses: { a: response }, loading: { a: true, b: true } } },
    { name: "setResponse stores it and clears loading", action: setResponse({ tabId: "a", response }), expected: { responses: { a: response }, loading: { a: false } } },
    { name: "clearResponse deletes both", action: clearResponse("a"), expected: { responses: {}, loading: {} } },
    { name: "replaceResponses empties loading", action: replaceResponses({ z: response }), expected: { responses: { z: response }, loading: {} } },
  ])("$name", ({ action, expected }) => {
    expect(responseReducer({ responses: { a: response }, loading: { a: true } }, action)).toEqual(expected);
  });
});

describe("the settings and ui slices", () => {
  it("set actions change one member and store nothing", () => {
    const state = createAppStore().getState().settings;
    expect(settingsReducer(state, setTheme("dark"))).toEqual({ ...state, theme: "dark" });
    expect(settingsReducer(state, updateSettings({ timeoutMs: 5, ignoreSsl: true }))).toEqual({ ...state, timeoutMs: 5, ignoreSsl: true });
  });

  it("ui actions set their member and the console toggles", () => {
    const state = createAppStore().getState().ui;
    expect(uiReducer(state, setToolsPanelTab("network")).toolsPanelTab).toBe("network");
    expect(uiReducer(uiReducer(state, toggleScriptConsole()), toggleScriptConsole()).scriptConsoleVisible).toBe(false);
    expect(uiReducer(state, toggleScriptConsole()).scriptConsoleVisible).toBe(true);
  });
});

describe("the script execution slice", () => {
  const result = {
    preRequest: { logs: [{ message: "pre" }], testResults: [] },
    postResponse: { logs: [{ message: "post" }], testResults: [{ name: "a", status: "passed" as const, durationMs: 1 }] },
    tests: { logs: [{ message: "tests" }], testResults: [{ name: "b", status: "failed" as const, durationMs: 2, error: "no" }] },
    timeline: [],
  };

  it("a pipeline result concatenates logs and tests in stage order and clears running", () => {
    let state = scriptExecutionReducer(undefined, setScriptRunning({ tabId: "t", running: true }));
    expect(state.byTab.t.running).toBe(true);
    state = scriptExecutionReducer(state, setScriptPipelineResult({ tabId: "t", result }));
    expect(state.byTab.t.running).toBe(false);
    expect(state.byTab.t.logs.map((line) => line.message)).toEqual(["pre", "post", "tests"]);
    expect(state.byTab.t.testResults.map((test) => test.name)).toEqual(["a", "b"]);
  });

  it("clearing forgets one tab, or all", () => {
    const two = { byTab: { a: { running: false, logs: [], testResults: [] }, b: { running: true, logs: [], testResults: [] } } };
    expect(Object.keys(scriptExecutionReducer(two, clearScriptExecution("a")).byTab)).toEqual(["b"]);
    expect(scriptExecutionReducer(two, clearAllScriptExecutions()).byTab).toEqual({});
  });
});
