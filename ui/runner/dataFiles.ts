import type { RunnerDataRow } from "./runnerTypes";
import { withoutByteOrderMark } from "../foundation/format";

export const JSON_NOT_ARRAY = "JSON data file must be an array of objects";
export const jsonRowNotObject = (index: number) => `JSON data row ${index} must be an object`;

/** Largest data file the runner reads. */
export const DATA_FILE_LIMIT_BYTES = 50 * 1024 * 1024;
export const DATA_FILE_TOO_LARGE = "Data file is larger than 50 MB; split it into smaller files";

export type DataFileResult = { ok: true; rows: RunnerDataRow[] } | { ok: false; error: string };

// Rows are null-prototype maps, so a column named "__proto__" or "constructor" stays a column.
function emptyRow(): RunnerDataRow {
  return Object.create(null) as RunnerDataRow;
}

/** One CSV line's fields: quotes toggle quoted mode, "" inside quotes is one quote, each field trimmed. */
export function parseCsvLine(line: string): string[] {
  const fields: string[] = [];
  let field = "";
  let quoted = false;
  for (let index = 0; index < line.length; index += 1) {
    const char = line[index];
    if (char === '"') {
      if (quoted && line[index + 1] === '"') {
        field += '"';
        index += 1;
      } else {
        quoted = !quoted;
      }
    } else if (char === "," && !quoted) {
      fields.push(field.trim());
      field = "";
    } else {
      field += char;
    }
  }
  fields.push(field.trim());
  return fields;
}

const lineBreak = /\r?\n/;

/**
 * The text's records: split at each line feed (with or without a carriage return before it) outside
 * quoted mode, so a quoted field may hold a line break. A quote still open at the end of the text was
 * no field's, and the lines from it on are records of their own.
 */
function splitCsvRecords(text: string): string[] {
  const records: string[] = [];
  let start = 0;
  let quoted = false;
  for (let index = 0; index < text.length; index += 1) {
    const char = text[index];
    if (char === '"') quoted = !quoted;
    else if (char === "\n" && !quoted) {
      records.push(text.slice(start, text[index - 1] === "\r" ? index - 1 : index));
      start = index + 1;
    }
  }
  const rest = text.slice(start);
  return quoted ? records.concat(rest.split(lineBreak)) : records.concat(rest);
}

/** The rows of a CSV text with a header line; never fails, and a header alone gives no rows. */
export function parseCsvRows(text: string): RunnerDataRow[] {
  const lines = splitCsvRecords(withoutByteOrderMark(text)).filter((line) => line.trim() !== "");
  if (lines.length < 2) return [];
  const header = parseCsvLine(lines[0]);
  return lines.slice(1).map((line) => {
    const fields = parseCsvLine(line);
    const row = emptyRow();
    header.forEach((name, column) => {
      if (name !== "") row[name] = fields[column] ?? "";
    });
    return row;
  });
}

/** The rows of a JSON text holding a list of objects, or the reason it is not one. */
export function parseJsonRows(text: string): DataFileResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  if (!Array.isArray(parsed)) return { ok: false, error: JSON_NOT_ARRAY };
  const rows: RunnerDataRow[] = [];
  for (const [index, element] of parsed.entries()) {
    if (typeof element !== "object" || element === null || Array.isArray(element)) return { ok: false, error: jsonRowNotObject(index) };
    rows.push(Object.assign(emptyRow(), element));
  }
  return { ok: true, rows };
}

/** Reads a data file by its name: .json as JSON, .csv as CSV, anything else as JSON first and CSV when that fails. */
export function parseDataFile(text: string, fileName: string): DataFileResult {
  const name = fileName.toLowerCase();
  if (name.endsWith(".json")) return parseJsonRows(text);
  if (name.endsWith(".csv")) return { ok: true, rows: parseCsvRows(text) };
  const json = parseJsonRows(text);
  return json.ok ? json : { ok: true, rows: parseCsvRows(text) };
}

/** One row per iteration: the data rows up to the count (all when it is not positive), else as many empty rows as the count, at least one. */
export function iterationRows(iterations: number | undefined, dataRows: readonly RunnerDataRow[] | undefined): RunnerDataRow[] {
  const count = typeof iterations === "number" && Number.isFinite(iterations) ? Math.floor(iterations) : 0;
  if (dataRows && dataRows.length > 0) return count > 0 ? dataRows.slice(0, count) : [...dataRows];
  return Array.from({ length: Math.max(1, count) }, () => emptyRow());
}
