// The bench page: a scan and a rescan of the unchanged project through one
// of the scanner's own worker clients, as the app's scan dialog runs them,
// then the same rescan through a fresh client, whose new worker starts with
// empty parse caches.
import { httpScanFs } from "../../e2e/support/httpScanFs";
import { ScanClient } from "../../ui/scanner/run";

async function timedScan(client: ScanClient, projectPath: string) {
  const started = performance.now();
  const outcome = await client.scan({ projectPath });
  const ms = performance.now() - started;
  if (outcome.stale) throw new Error("the scan was replaced");
  return { ms, endpoints: outcome.result.endpoints.length };
}

async function run(projectPath: string) {
  const client = new ScanClient(undefined, httpScanFs);
  const scan = await timedScan(client, projectPath);
  const rescan = await timedScan(client, projectPath);
  client.dispose();
  const fresh = new ScanClient(undefined, httpScanFs);
  const freshRescan = await timedScan(fresh, projectPath);
  fresh.dispose();
  return { scanMs: scan.ms, rescanMs: rescan.ms, freshRescanMs: freshRescan.ms, endpoints: scan.endpoints, again: rescan.endpoints };
}

(window as unknown as { runPythonScanBench: typeof run }).runPythonScanBench = run;
