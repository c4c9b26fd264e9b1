export interface ScanSite {
  /** "http://127.0.0.1:PORT" */
  origin: string;
  close(): Promise<void>;
}

/** Serves a Vite-built scan page from `site` and the file requests of its page for `project`, each static file with `headers`. */
export function serveScanSite(options: { project: string; site: string; headers?: Record<string, string> }): Promise<ScanSite>;
