import { dialogClient, fsClient } from "../foundation/host";
import { createAppAsyncThunk, type RootState } from "../foundation/store";
import { buildHtmlReport, buildJsonReport, buildJunitReport, type RunnerReportInput } from "./reports";

export const NO_RUN_TO_REPORT = "No run to report";

export type RunnerReportFormat = "json" | "junit" | "html";

/** The file name a report is offered under: "My API" → "my-api-run.json". */
export function reportFileName(collectionName: string, extension: string): string {
  return `${collectionName.replace(/\s+/g, "-").toLowerCase()}-run.${extension}`;
}

// Environments may still be their placeholder: the lists are checked before use.
type GlobalEnvironments = { activeGlobalEnvironmentId?: string | null; globalEnvironments?: Array<{ id: string; name: string }> };

export function activeGlobalEnvironmentName(state: RootState): string | null {
  const environments = state.environments as GlobalEnvironments;
  const id = environments.activeGlobalEnvironmentId ?? null;
  if (id === null) return null;
  return environments.globalEnvironments?.find((environment) => environment.id === id)?.name ?? null;
}

/** Asks where to save a report of the session's run and writes it; the path, or none when the dialog was cancelled. */
export const downloadReport = createAppAsyncThunk("runner/downloadReport", async (format: RunnerReportFormat, { getState, rejectWithValue }) => {
  const state = getState();
  const { config, results, startedAt, finishedAt } = state.runner;
  if (!config || startedAt === undefined) return rejectWithValue(NO_RUN_TO_REPORT);
  const input: RunnerReportInput = {
    config,
    environmentName: activeGlobalEnvironmentName(state),
    startedAt,
    finishedAt: finishedAt ?? Date.now(),
    results,
  };
  const text = format === "json" ? buildJsonReport(input) : format === "junit" ? buildJunitReport(input) : buildHtmlReport(input);
  const extension = format === "junit" ? "xml" : format;
  const path = await dialogClient.pickSavePath({
    defaultPath: reportFileName(config.collectionName, extension),
    filters: [{ name: format.toUpperCase(), extensions: [extension] }],
  });
  if (path === null) return null;
  await fsClient.writeTextFile(path, text);
  return path;
});
