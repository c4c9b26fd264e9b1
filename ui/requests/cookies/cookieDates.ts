// Reading the dates of Expires attributes and stored expiries.

// Date's own range: ±8.64e15 ms around the epoch.
const LATEST_TIME_MS = 8.64e15;

/** A moment as stored: ISO-8601 UTC with milliseconds; times past Date's range are held at its end. */
export function toCookieTime(ms: number): string {
  return new Date(Math.max(-LATEST_TIME_MS, Math.min(LATEST_TIME_MS, ms))).toISOString();
}

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

// delimiter = %x09 / %x20-2F / %x3B-40 / %x5B-60 / %x7B-7E
function isDelimiter(code: number): boolean {
  return code === 0x09 || (code >= 0x20 && code <= 0x2f) || (code >= 0x3b && code <= 0x40) || (code >= 0x5b && code <= 0x60) || (code >= 0x7b && code <= 0x7e);
}

function dateTokens(text: string): string[] {
  const tokens: string[] = [];
  let current = "";
  for (const char of text) {
    if (isDelimiter(char.charCodeAt(0))) {
      if (current) tokens.push(current);
      current = "";
    } else {
      current += char;
    }
  }
  if (current) tokens.push(current);
  return tokens;
}

// Each production may be followed by a non-digit and anything after it.
const TIME = /^(\d{1,2}):(\d{1,2}):(\d{1,2})(?:\D.*)?$/s;
const DAY_OF_MONTH = /^(\d{1,2})(?:\D.*)?$/s;
const YEAR = /^(\d{2,4})(?:\D.*)?$/s;

/**
 * The cookie date algorithm.
 * https://www.rfc-editor.org/rfc/rfc6265#section-5.1.1
 */
function parseRfc6265Date(text: string): number | null {
  let time: [number, number, number] | null = null;
  let day: number | null = null;
  let month: number | null = null;
  let year: number | null = null;
  for (const token of dateTokens(text)) {
    let match: RegExpMatchArray | null;
    if (time === null && (match = token.match(TIME))) {
      time = [Number(match[1]), Number(match[2]), Number(match[3])];
    } else if (day === null && (match = token.match(DAY_OF_MONTH))) {
      day = Number(match[1]);
    } else if (month === null && token.length >= 3 && MONTHS.includes(token.slice(0, 3).toLowerCase())) {
      month = MONTHS.indexOf(token.slice(0, 3).toLowerCase());
    } else if (year === null && (match = token.match(YEAR))) {
      year = Number(match[1]);
    }
  }
  if (time === null || day === null || month === null || year === null) return null;
  // Steps 3 and 4: two-digit years.
  if (year >= 70 && year <= 99) year += 1900;
  else if (year >= 0 && year <= 69) year += 2000;
  // Step 5.
  const [hour, minute, second] = time;
  if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return null;
  const date = new Date(Date.UTC(year, month, day, hour, minute, second));
  // Step 6: a day the month does not have (31 April) is no date.
  if (date.getUTCDate() !== day) return null;
  return date.getTime();
}

const ISO_8601 = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?)?$/;

function parseIsoDate(text: string): number | null {
  const match = text.match(ISO_8601);
  if (!match) return null;
  const iso = text.replace(" ", "T");
  // A time without a zone is read as UTC, like every stored expiry.
  const ms = Date.parse(iso.length > 10 && !match[1] ? `${iso}Z` : iso);
  return Number.isNaN(ms) ? null : ms;
}

/** The time in ms that an Expires text or stored expiry names, or null when it names none. */
export function cookieTimeOf(text: string): number | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  return parseIsoDate(trimmed) ?? parseRfc6265Date(trimmed);
}

/** The ISO-8601 UTC text of the date that `text` names, or null when it names no valid date. */
export function parseCookieExpires(text: string): string | null {
  const ms = cookieTimeOf(text);
  return ms === null ? null : toCookieTime(ms);
}
