import { act } from "react";
import { Provider } from "react-redux";
import type { UnknownAction } from "@reduxjs/toolkit";
import { describe, expect, it } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { click, getByRole, render, stubResizeObserver } from "../../foundation/kit/testing";
import type { ScanResult, ScannedEndpoint } from "../core";
import "../register";
import { ScanProjectDialog, groupEndpoints, importLabel } from "./ScanProjectDialog";
import { pickScanFolder } from "./pickScanFolder";
import { runScan } from "./runScan";
import {
  closeScanner,
  openScanner,
  scannerInitialState,
  scannerReducer,
  selectAllEndpoints,
  setGitHubRef,
  setGitHubToken,
  setGitHubUrl,
  toggleEndpointSelection,
  type ScannerState,
} from "./scannerSlice";

const endpoint = (id: string, folder: string[]): ScannedEndpoint => ({
  id, name: id, method: "GET", path: `/${id}`, tags: [], folder, headers: [], queryParameters: [], pathParameters: [], responses: [], middleware: [], sourceFile: "a.ts", framework: "express", warnings: [],
});
const result: ScanResult = {
  projectPath: "/p", language: "node", framework: "express", frameworks: ["express"], warnings: [], durationMs: 3,
  endpoints: [endpoint("a", ["Users"]), endpoint("b", []), endpoint("c", ["Users"])],
};
const reduce = (actions: UnknownAction[], start: ScannerState = scannerInitialState()) => actions.reduce(scannerReducer, start);

describe("the scanner's state", () => {
  it("names the collection after a picked folder, a Windows one too, and takes the local source", () => {
    const state = reduce([{ type: setGitHubUrl.type, payload: "o/r" }, pickScanFolder.fulfilled("C:\\work\\shop-api", "r1")]);
    expect([state.projectPath, state.source, state.collectionName]).toEqual(["C:\\work\\shop-api", "local", "shop-api API"]);
    expect(reduce([pickScanFolder.fulfilled(null, "r2")])).toEqual(scannerInitialState());
  });

  it("fills an empty branch from the address and names the collection on every address that parses", () => {
    let state = reduce([setGitHubUrl("https://github.com/o/shop/tree/dev/api")]);
    expect([state.githubRef, state.collectionName]).toEqual(["dev", "shop API"]);
    state = reduce([setGitHubRef("main"), setGitHubUrl("https://github.com/o/store/tree/next")], state);
    expect([state.githubRef, state.collectionName]).toEqual(["main", "store API"]);
    state = reduce([setGitHubUrl("https://gitlab.com/o/x")], state);
    expect([state.githubUrl, state.collectionName]).toEqual(["https://gitlab.com/o/x", "store API"]);
  });

  it("keeps address, branch, token, names and base URL over closing and opening, but forgets the folder and the scan", () => {
    const filled = reduce([
      setGitHubUrl("o/r"), setGitHubRef("dev"), setGitHubToken("t"), pickScanFolder.fulfilled("/home/ann/api", "r"), openScanner(),
      runScan.fulfilled({ stale: false, result }, "r", {} as never), toggleEndpointSelection("b"),
    ]);
    expect(filled.selectedEndpointIds).toEqual(["a", "c"]);
    const reopened = reduce([closeScanner(), openScanner()], filled);
    expect(reopened).toEqual({ ...scannerInitialState(), open: true, githubUrl: "o/r", githubRef: "dev", githubToken: "t", collectionName: "api API" });
  });

  it("follows a scan: starting, finding, failing; and ignores one that a later scan replaced", () => {
    const started = reduce([runScan.pending("r", {} as never)]);
    expect([started.step, started.progress]).toEqual(["scanning", { stage: "detecting-language", message: "Starting scan...", percent: 0 }]);
    const found = reduce([runScan.fulfilled({ stale: false, result }, "r", {} as never), toggleEndpointSelection("a"), toggleEndpointSelection("a")], started);
    expect([found.step, found.selectedEndpointIds, found.progress]).toEqual(["preview", ["b", "c", "a"], { stage: "complete", message: "Found 3 endpoints", percent: 100, routesFound: 3 }]);
    expect(reduce([selectAllEndpoints()], found).selectedEndpointIds).toEqual(["a", "b", "c"]);
    expect(reduce([runScan.fulfilled({ stale: true }, "r", {} as never)], started)).toEqual(started);
    expect(reduce([runScan.rejected(null, "r", {} as never, "")], started)).toMatchObject({ step: "select", error: "Scan failed. Check the folder path or GitHub URL and try again." });
  });

  it("groups endpoints by folder path in the order of their first endpoint, and counts routes on the button", () => {
    expect(groupEndpoints([endpoint("a", ["Users", "Admin"]), endpoint("b", []), endpoint("c", ["Users", "Admin"])]).map((group) => [group.name, group.endpoints.map((e) => e.id)])).toEqual([
      ["Users / Admin", ["a", "c"]],
      ["General", ["b"]],
    ]);
    expect([importLabel(1), importLabel(3), importLabel(0)]).toEqual(["Import 1 route", "Import 3 routes", "Import 0 routes"]);
  });
});

describe("the scan dialog", () => {
  it("resolves the address as typed, and keeps the token out of the page's markup", () => {
    stubResizeObserver();
    const store = makeTestStore();
    store.dispatch(openScanner());
    render(
      <Provider store={store}>
        <ScanProjectDialog />
      </Provider>,
    );
    const dialog = () => document.querySelector("[role=dialog]")!;
    click(getByRole("button", "GitHub URL", dialog()));
    const scan = getByRole("button", "Scan project", dialog()) as HTMLButtonElement;
    expect(scan.disabled).toBe(true);
    act(() => {
      store.dispatch(setGitHubUrl("https://github.com/o/r/tree/main/api"));
      store.dispatch(setGitHubToken("ghp_secretvalue"));
    });
    expect(dialog().textContent).toContain("Resolved: o/r@main/api");
    expect(scan.disabled).toBe(false);
    const token = dialog().querySelector<HTMLInputElement>("input[type=password]")!;
    expect(token.value).toBe("ghp_secretvalue");
    expect(document.documentElement.outerHTML).not.toContain("ghp_secretvalue");
    act(() => store.dispatch(setGitHubRef(" dev ")));
    expect(dialog().textContent).toContain("Resolved: o/r@dev/api");
  });
});
