import { dialogClient, fsClient } from "../foundation/host";
import { createAppAsyncThunk } from "../foundation/store";
import { DATA_FILE_LIMIT_BYTES, DATA_FILE_TOO_LARGE, parseDataFile } from "./dataFiles";
import { patchRunnerConfig } from "./runnerSlice";

const fileNameOf = (path: string) => path.split(/[\\/]/).pop() ?? path;

/** Lets the user choose a JSON or CSV data file and loads its rows, one per iteration; none when the dialog was cancelled. */
export const pickDataFile = createAppAsyncThunk("runner/pickDataFile", async (_: void, { dispatch, rejectWithValue }) => {
  const path = await dialogClient.pickOne({
    filters: [
      { name: "Data", extensions: ["json", "csv"] },
      { name: "All", extensions: ["*"] },
    ],
  });
  if (path === null) return null;
  const info = await fsClient.stat(path);
  if (typeof info.size === "number" && info.size > DATA_FILE_LIMIT_BYTES) return rejectWithValue(DATA_FILE_TOO_LARGE);
  const text = await fsClient.readTextFile(path);
  // The file may have grown between the two calls.
  if (text.length > DATA_FILE_LIMIT_BYTES) return rejectWithValue(DATA_FILE_TOO_LARGE);
  const filename = fileNameOf(path);
  const parsed = parseDataFile(text, filename);
  if (!parsed.ok) return rejectWithValue(parsed.error);
  dispatch(patchRunnerConfig({ dataFileName: filename, dataRows: parsed.rows, iterations: Math.max(1, parsed.rows.length) }));
  return { filename, count: parsed.rows.length };
});
