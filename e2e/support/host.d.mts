import type { Row } from "./database.mjs";

export const KORVANE_BINARY: string;

export interface ServeHost {
  url: string;
  token: string;
  /** The host's process id. */
  pid: number;
  /** The home folder the host runs in. */
  home: string;
  /** The host's configuration folder, where its database files live. */
  configDir: string;
  /** The path of its korvane.db. */
  databaseFile: string;
  /** The page's address with the run's token, `query` ("&workspaceId=…") after it. */
  pageUrl(query?: string): string;
  /** Runs SQL with the sqlite3 shell on korvane.db (or another file in configDir); gives its rows. */
  sqlite(sql: string, file?: string): Row[];
  /** Queues what the next native dialogs answer, as the user would choose. */
  queueDialogAnswers(answers: unknown[]): Promise<void>;
  /** What the host wrote to standard error so far. */
  errorOutput(): string;
  /** SIGTERM (SIGKILL after 5 s), then removes a home folder made for it. */
  stop(): Promise<void>;
  /** SIGKILL, as a crash would end it; the home folder stays. */
  kill(): Promise<void>;
}

/**
 * Starts `korvane --serve` with HOME and the XDG folders below `home` (a fresh
 * temporary folder unless given; a given one is kept on stop) and waits for
 * its first line, {"url","token"}. `binary` runs another build than KORVANE_BINARY.
 * With `errorToFile` its standard error goes to a file in the home folder
 * rather than through a pipe this process reads as lines arrive.
 */
export function startServeHost(options?: { home?: string; binary?: string; errorToFile?: boolean }): Promise<ServeHost>;
