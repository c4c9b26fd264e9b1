import { CheckCircle2, Loader2 } from "lucide-react";
import { useEffect, useRef } from "react";
import { collapseAllTreeFolders, fetchCollections } from "../../foundation/collections";
import { Badge, Button, Checkbox, cn, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "../../foundation/kit";
import { methodClassName } from "../../foundation/model";
import { useAppDispatch, useAppSelector } from "../../foundation/store";
import type { ScannedEndpoint } from "../core";
import { formatRepoLabel, parseGitHubUrl, type GitHubRepoRef } from "../remote";
import { GENERAL_FOLDER } from "../import";
import { cancelScan } from "./cancelScan";
import { importScan } from "./importScan";
import { pickScanFolder } from "./pickScanFolder";
import { runScan } from "./runScan";
import {
  DEFAULT_BASE_URL,
  closeScanner,
  deselectAllEndpoints,
  selectAllEndpoints,
  setBaseUrl,
  setCollectionName,
  setGitHubRef,
  setGitHubToken,
  setGitHubUrl,
  setScannerSource,
  toggleEndpointSelection,
  type ScannerState,
} from "./scannerSlice";

export const REPOSITORY_PLACEHOLDER = "https://github.com/owner/repo.git";
export const TOKEN_PLACEHOLDER = "ghp_xxxxxxxxxxxx… for private repos";

function parsedAddress(url: string): GitHubRepoRef | null {
  if (url.trim() === "") return null;
  try {
    return parseGitHubUrl(url);
  } catch {
    return null;
  }
}

/** "Import 1 route", "Import 3 routes". */
export const importLabel = (count: number) => `Import ${count} route${count === 1 ? "" : "s"}`;

export function ScanProjectDialog() {
  const dispatch = useAppDispatch();
  const scanner = useAppSelector((state) => state.scanner as ScannerState);
  const close = () => dispatch(closeScanner());

  const importSelected = async () => {
    const { result, collectionName, baseUrl, selectedEndpointIds } = scanner;
    if (!result) return;
    const outcome = await dispatch(importScan({ result, collectionName, baseUrl, selectedEndpointIds }));
    await dispatch(fetchCollections());
    dispatch(collapseAllTreeFolders());
    if (importScan.fulfilled.match(outcome)) dispatch(closeScanner());
  };

  return (
    <Dialog open={scanner.open} onOpenChange={(open) => !open && close()}>
      <DialogContent className="flex max-h-[85vh] max-w-2xl flex-col" data-scan-dialog="">
        <DialogHeader>
          <DialogTitle>Scan Backend Project</DialogTitle>
        </DialogHeader>
        {scanner.error && (
          <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 p-2 text-sm text-destructive">
            {scanner.error}
          </p>
        )}
        {scanner.step === "select" && <SelectStep scanner={scanner} />}
        {scanner.step === "scanning" && <ScanningStep scanner={scanner} />}
        {scanner.step === "preview" && scanner.result && <PreviewStep scanner={scanner} />}
        {(scanner.step === "importing" || scanner.step === "done") && (
          <div className="flex items-center justify-center gap-2 py-8 text-sm" data-scan-status="">
            {scanner.step === "importing" ? <Loader2 className="size-5 animate-spin" /> : <CheckCircle2 className="size-5 text-green-600" />}
            {scanner.step === "importing" ? "Importing collection..." : "Import complete"}
          </div>
        )}
        <DialogFooter>
          {scanner.step === "select" && (
            <>
              <Button variant="outline" onClick={close}>
                Cancel
              </Button>
              <Button
                disabled={scanner.source === "local" ? !scanner.projectPath : parsedAddress(scanner.githubUrl) === null}
                onClick={() => {
                  const { source, projectPath, githubUrl, githubRef, githubToken, baseUrl } = scanner;
                  void dispatch(runScan({ source, projectPath, githubUrl, githubRef, githubToken, baseUrl }));
                }}
              >
                Scan project
              </Button>
            </>
          )}
          {scanner.step === "scanning" && (
            <Button variant="outline" onClick={() => void dispatch(cancelScan())}>
              Cancel scan
            </Button>
          )}
          {scanner.step === "preview" && (
            <>
              <Button variant="outline" onClick={close}>
                Cancel
              </Button>
              <Button disabled={scanner.selectedEndpointIds.length === 0} onClick={() => void importSelected()}>
                {importLabel(scanner.selectedEndpointIds.length)}
              </Button>
            </>
          )}
          {(scanner.step === "importing" || scanner.step === "done") && (
            <Button variant="outline" onClick={close}>
              Close
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function Field({ id, label, children }: { id: string; label: string; children: React.ReactNode }) {
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

// The token field is left uncontrolled, and its value set as a property only:
// a controlled field would copy the token into its value attribute, and so
// into every serialisation of the page.
function TokenField({ token }: { token: string }) {
  const dispatch = useAppDispatch();
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (field.current && field.current.value !== token) field.current.value = token;
  }, [token]);
  return (
    <Input
      ref={field}
      id="scan-token"
      type="password"
      autoComplete="off"
      placeholder={TOKEN_PLACEHOLDER}
      onChange={(event) => dispatch(setGitHubToken(event.target.value))}
    />
  );
}

function SelectStep({ scanner }: { scanner: ScannerState }) {
  const dispatch = useAppDispatch();
  const local = scanner.source === "local";
  const parsed = local ? null : parsedAddress(scanner.githubUrl);
  const branch = scanner.githubRef.trim();
  return (
    <div className="flex flex-col gap-4 text-sm">
      <div className="inline-flex self-start rounded-md border border-border p-0.5" role="group" aria-label="Source">
        {(
          [
            ["local", "Local folder"],
            ["github", "GitHub URL"],
          ] as const
        ).map(([source, label]) => (
          <Button
            key={source}
            size="sm"
            variant={scanner.source === source ? "secondary" : "ghost"}
            aria-pressed={scanner.source === source}
            onClick={() => dispatch(setScannerSource(source))}
          >
            {label}
          </Button>
        ))}
      </div>
      <p className="text-muted-foreground">
        {local
          ? "Select a backend project folder. Korvane detects Node.js, Python, or Java frameworks and API routes."
          : "Paste a GitHub repo URL. Korvane fetches source files remotely — no clone required — then runs the same scanners."}
      </p>
      {local ? (
        <Field id="scan-folder" label="Project folder">
          <div className="flex gap-2">
            <Input id="scan-folder" readOnly value={scanner.projectPath ?? ""} placeholder="No folder selected" />
            <Button variant="outline" onClick={() => void dispatch(pickScanFolder())}>
              Browse
            </Button>
          </div>
        </Field>
      ) : (
        <>
          <Field id="scan-url" label="GitHub repository URL">
            <Input id="scan-url" value={scanner.githubUrl} placeholder={REPOSITORY_PLACEHOLDER} onChange={(event) => dispatch(setGitHubUrl(event.target.value))} />
            {parsed && (
              <span className="text-xs text-muted-foreground" data-scan-resolved="">
                {`Resolved: ${formatRepoLabel(branch !== "" ? { ...parsed, ref: branch } : parsed)}`}
              </span>
            )}
          </Field>
          <div className="flex gap-3">
            <Field id="scan-branch" label="Branch (optional)">
              <Input id="scan-branch" value={scanner.githubRef} placeholder="default branch" onChange={(event) => dispatch(setGitHubRef(event.target.value))} />
            </Field>
            <Field id="scan-token" label="Token (optional)">
              <TokenField token={scanner.githubToken} />
            </Field>
          </div>
        </>
      )}
      <Field id="scan-collection" label="Collection name">
        <Input id="scan-collection" value={scanner.collectionName} onChange={(event) => dispatch(setCollectionName(event.target.value))} />
      </Field>
      <Field id="scan-base-url" label="Base URL">
        <Input id="scan-base-url" value={scanner.baseUrl} placeholder={DEFAULT_BASE_URL} onChange={(event) => dispatch(setBaseUrl(event.target.value))} />
      </Field>
    </div>
  );
}

function ScanningStep({ scanner }: { scanner: ScannerState }) {
  const progress = scanner.progress;
  const percent = progress?.percent ?? 0;
  return (
    <div className="flex flex-col items-center gap-3 py-6 text-sm" data-scan-progress="">
      <Loader2 className="size-6 animate-spin text-muted-foreground" />
      <div data-scan-message="">{progress?.message ?? "Scanning..."}</div>
      <div className="text-xs text-muted-foreground" data-scan-percent="">
        {`${percent}% complete`}
        {progress?.routesFound !== undefined ? ` · ${progress.routesFound} routes found` : ""}
      </div>
      <div className="h-2 w-full overflow-hidden rounded-full bg-muted" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
        <div className="h-full bg-primary transition-[width]" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

/** Endpoints grouped by their folder path, groups in the order of their first endpoint. */
export function groupEndpoints(endpoints: readonly ScannedEndpoint[]): Array<{ name: string; endpoints: ScannedEndpoint[] }> {
  const groups = new Map<string, ScannedEndpoint[]>();
  for (const endpoint of endpoints) {
    const name = endpoint.folder.length > 0 ? endpoint.folder.join(" / ") : GENERAL_FOLDER;
    const group = groups.get(name);
    if (group) group.push(endpoint);
    else groups.set(name, [endpoint]);
  }
  return [...groups].map(([name, members]) => ({ name, endpoints: members }));
}

function PreviewStep({ scanner }: { scanner: ScannerState }) {
  const dispatch = useAppDispatch();
  const result = scanner.result!;
  const selected = new Set(scanner.selectedEndpointIds);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3 text-sm">
      <div className="flex flex-wrap gap-2" data-scan-badges="">
        <Badge variant="secondary">{`Language: ${result.language}`}</Badge>
        <Badge variant="secondary">{`Framework: ${result.framework}`}</Badge>
        <Badge variant="outline">{`${result.endpoints.length} routes`}</Badge>
        <Badge variant="outline">{`${result.durationMs}ms`}</Badge>
      </div>
      {result.warnings.length > 0 && (
        <div className="max-h-28 overflow-y-auto rounded-md border border-border bg-muted/30 p-2 text-xs" data-scan-warnings="">
          {result.warnings.map((warning, index) => (
            <div key={index}>{`${warning.severity}: ${warning.message}`}</div>
          ))}
        </div>
      )}
      <div className="flex items-center gap-2">
        <span className="flex-1" data-scan-selected="">{`${scanner.selectedEndpointIds.length} of ${result.endpoints.length} selected`}</span>
        <Button size="sm" variant="ghost" onClick={() => dispatch(selectAllEndpoints())}>
          Select all
        </Button>
        <Button size="sm" variant="ghost" onClick={() => dispatch(deselectAllEndpoints())}>
          Deselect all
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto rounded-md border border-border" data-scan-endpoints="">
        {groupEndpoints(result.endpoints).map((group) => (
          <section key={group.name} aria-label={group.name}>
            <h3 className="sticky top-0 bg-background px-2 py-1 text-xs font-semibold text-muted-foreground">{group.name}</h3>
            {group.endpoints.map((endpoint) => (
              <label key={endpoint.id} className="flex cursor-pointer items-center gap-2 px-2 py-1 hover:bg-accent" data-scan-endpoint={`${endpoint.method} ${endpoint.path}`}>
                <Checkbox
                  checked={selected.has(endpoint.id)}
                  onCheckedChange={() => dispatch(toggleEndpointSelection(endpoint.id))}
                  aria-label={`${endpoint.method} ${endpoint.path}`}
                />
                <span className={cn("w-14 shrink-0 font-mono text-xs font-semibold", methodClassName(endpoint.method))}>{endpoint.method}</span>
                <span className="min-w-0 flex-1 truncate font-mono text-xs">{endpoint.path}</span>
                <span className="max-w-[40%] truncate text-xs text-muted-foreground" title={endpoint.sourceFile}>
                  {endpoint.sourceFile}
                </span>
              </label>
            ))}
          </section>
        ))}
      </div>
    </div>
  );
}
