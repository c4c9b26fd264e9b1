import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import type { ScanProgress, ScanResult } from "../core";
import { parseGitHubUrl } from "../remote";
import { pickScanFolder } from "./pickScanFolder";
import { runScan } from "./runScan";
import { importScan } from "./importScan";
import { setScanProgress } from "./scanProgress";

export type ScannerStep = "select" | "scanning" | "preview" | "importing" | "done";
export type ScannerSource = "local" | "github";

export const DEFAULT_COLLECTION_NAME = "Scanned API";
export const DEFAULT_BASE_URL = "http://localhost:3000";
export const SCAN_FAILED = "Scan failed. Check the folder path or GitHub URL and try again.";
export const IMPORT_FAILED = "Import failed";

/**
 * The scan dialog's state, in memory only. The token typed here is never
 * stored anywhere else; it stays for the next opening of the dialog.
 */
export interface ScannerState {
  open: boolean;
  step: ScannerStep;
  source: ScannerSource;
  projectPath: string | null;
  githubUrl: string;
  githubRef: string;
  githubToken: string;
  collectionName: string;
  baseUrl: string;
  progress: ScanProgress | null;
  result: ScanResult | null;
  selectedEndpointIds: string[];
  error: string | null;
}

declare module "../../foundation/store" {
  interface LazySlices {
    scanner: ScannerState;
  }
}

export const scannerInitialState = (): ScannerState => ({
  open: false,
  step: "select",
  source: "local",
  projectPath: null,
  githubUrl: "",
  githubRef: "",
  githubToken: "",
  collectionName: DEFAULT_COLLECTION_NAME,
  baseUrl: DEFAULT_BASE_URL,
  progress: null,
  result: null,
  selectedEndpointIds: [],
  error: null,
});

/** The last segment of a folder path, after the last "/" or "\". */
export function folderName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

function reset(state: ScannerState) {
  state.step = "select";
  state.error = null;
  state.progress = null;
  state.result = null;
  state.selectedEndpointIds = [];
}

const scannerSlice = createSlice({
  name: "scanner",
  initialState: scannerInitialState,
  reducers: {
    openScanner(state) {
      reset(state);
      state.open = true;
    },
    closeScanner(state) {
      reset(state);
      state.open = false;
      state.projectPath = null;
    },
    setScannerSource(state, action: PayloadAction<ScannerSource>) {
      state.source = action.payload;
      state.error = null;
    },
    setCollectionName(state, action: PayloadAction<string>) {
      state.collectionName = action.payload;
    },
    setBaseUrl(state, action: PayloadAction<string>) {
      state.baseUrl = action.payload;
    },
    setProjectPath(state, action: PayloadAction<string | null>) {
      state.projectPath = action.payload;
    },
    setGitHubUrl(state, action: PayloadAction<string>) {
      state.githubUrl = action.payload;
      state.error = null;
      let parsed;
      try {
        parsed = parseGitHubUrl(action.payload);
      } catch {
        return;
      }
      state.collectionName = `${parsed.repo} API`;
      if (state.githubRef === "" && parsed.ref) state.githubRef = parsed.ref;
    },
    setGitHubRef(state, action: PayloadAction<string>) {
      state.githubRef = action.payload;
    },
    setGitHubToken(state, action: PayloadAction<string>) {
      state.githubToken = action.payload;
    },
    setSelectedEndpointIds(state, action: PayloadAction<string[]>) {
      state.selectedEndpointIds = action.payload;
    },
    toggleEndpointSelection(state, action: PayloadAction<string>) {
      const at = state.selectedEndpointIds.indexOf(action.payload);
      if (at >= 0) state.selectedEndpointIds.splice(at, 1);
      else state.selectedEndpointIds.push(action.payload);
    },
    selectAllEndpoints(state) {
      if (state.result) state.selectedEndpointIds = state.result.endpoints.map((endpoint) => endpoint.id);
    },
    deselectAllEndpoints(state) {
      state.selectedEndpointIds = [];
    },
    setScannerStep(state, action: PayloadAction<ScannerStep>) {
      state.step = action.payload;
    },
    setScannerError(state, action: PayloadAction<string | null>) {
      state.error = action.payload;
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(setScanProgress, (state, action) => {
        state.progress = action.payload;
      })
      .addCase(pickScanFolder.fulfilled, (state, action) => {
        if (action.payload === null) return;
        state.projectPath = action.payload;
        state.source = "local";
        state.collectionName = `${folderName(action.payload)} API`;
      })
      .addCase(runScan.pending, (state) => {
        state.step = "scanning";
        state.error = null;
        state.result = null;
        state.progress = { stage: "detecting-language", message: "Starting scan...", percent: 0 };
      })
      .addCase(runScan.fulfilled, (state, action) => {
        // A scan that a later one replaced leaves the later one's state alone.
        if (action.payload.stale) return;
        const { result } = action.payload;
        state.result = result;
        state.step = "preview";
        state.selectedEndpointIds = result.endpoints.map((endpoint) => endpoint.id);
        const found = result.endpoints.length;
        state.progress = { stage: "complete", message: `Found ${found} endpoints`, percent: 100, routesFound: found };
      })
      .addCase(runScan.rejected, (state, action) => {
        state.step = "select";
        state.error = (typeof action.payload === "string" && action.payload) || SCAN_FAILED;
      })
      .addCase(importScan.pending, (state) => {
        state.step = "importing";
        state.error = null;
      })
      .addCase(importScan.fulfilled, (state) => {
        state.step = "done";
      })
      .addCase(importScan.rejected, (state, action) => {
        state.step = "preview";
        state.error = (typeof action.payload === "string" && action.payload) || IMPORT_FAILED;
      });
  },
});

export const {
  openScanner,
  closeScanner,
  setScannerSource,
  setCollectionName,
  setBaseUrl,
  setProjectPath,
  setGitHubUrl,
  setGitHubRef,
  setGitHubToken,
  setSelectedEndpointIds,
  toggleEndpointSelection,
  selectAllEndpoints,
  deselectAllEndpoints,
  setScannerStep,
  setScannerError,
} = scannerSlice.actions;

export const scannerReducer = scannerSlice.reducer;
