import { useMemo, useState } from "react";
import { buildFolderGraph, requestRowToDraft } from "../../foundation/db";
import { dialogClient, fsClient } from "../../foundation/host";
import { Button, Checkbox, cn, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle, Label } from "../../foundation/kit";
import { failureMessage, useAppSelector } from "../../foundation/store";
import { exportFileName } from "./exportFileName";
import { formatRegistry } from "./formats";
import { exportCollection } from "./pipeline";

export interface ExportCollectionDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  collectionId: string | null;
}

export const notYetAvailableExportFormats = [
  { id: "insomnia", label: "Insomnia" },
  { id: "openapi", label: "OpenAPI" },
  { id: "har", label: "HAR" },
  { id: "bruno", label: "Bruno" },
];

type EnvironmentLists = { collectionEnvironments?: Record<string, unknown[] | undefined>; activeCollectionEnvironmentIds?: Record<string, string | null | undefined> };

export function ExportCollectionDialog({ open, onOpenChange, collectionId }: ExportCollectionDialogProps) {
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  const environments = useAppSelector((state) => (state.environments as EnvironmentLists | undefined)?.collectionEnvironments?.[collectionId ?? ""]);
  const activeEnvironmentId = useAppSelector((state) => (state.environments as EnvironmentLists | undefined)?.activeCollectionEnvironmentIds?.[collectionId ?? ""] ?? null);
  const [format, setFormat] = useState("korvane");
  const [includeVariables, setIncludeVariables] = useState(true);
  const [includeSecrets, setIncludeSecrets] = useState(false);
  const [includeMetadata, setIncludeMetadata] = useState(true);
  const [exporting, setExporting] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const graph = useMemo(
    () => (open && collectionId ? buildFolderGraph(collectionId, folders, requests, requestRowToDraft) : undefined),
    [open, collectionId, folders, requests],
  );

  const save = async () => {
    const exporter = formatRegistry.getExporter(format);
    if (!graph || !exporter) return;
    setExporting(true);
    setFailure(null);
    try {
      const text = exportCollection(format, {
        data: { ...graph, variables: [], environments: environments ?? [] },
        options: { includeVariables, includeSecrets, includeMetadata },
        activeEnvironmentId,
      });
      const extension = exporter.defaultExtension.split(".").pop() ?? exporter.defaultExtension;
      const path = await dialogClient.pickSavePath({
        defaultPath: exportFileName(graph.rootFolder.name, exporter.defaultExtension),
        filters: [{ name: exporter.name, extensions: [extension] }],
      });
      if (path) {
        await fsClient.writeTextFile(path, text);
        onOpenChange(false);
      }
    } catch (reason) {
      setFailure(`Export failed: ${failureMessage(reason) || "unknown error"}`);
    } finally {
      setExporting(false);
    }
  };

  const close = (next: boolean) => {
    if (!next) setFailure(null);
    onOpenChange(next);
  };

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-lg" data-export-dialog="">
        <DialogHeader>
          <DialogTitle>Export Collection</DialogTitle>
        </DialogHeader>
        {graph ? (
          <div className="flex flex-col gap-4 text-sm">
            <div>
              <div className="font-semibold">{graph.rootFolder.name}</div>
              <div className="text-xs text-muted-foreground">{`${graph.folders.length - 1} folders · ${graph.requests.length} requests`}</div>
            </div>
            <div>
              <div className="mb-1 text-xs font-medium">Export as</div>
              <div className="grid grid-cols-2 gap-2">
                {formatRegistry.getExporters().map((exporter) => (
                  <Button
                    key={exporter.id}
                    size="sm"
                    variant={format === exporter.id ? "default" : "outline"}
                    aria-pressed={format === exporter.id}
                    className={cn(format === exporter.id && "ring-1 ring-ring")}
                    onClick={() => setFormat(exporter.id)}
                  >
                    {exporter.name}
                  </Button>
                ))}
                {notYetAvailableExportFormats.map((entry) => (
                  <Button key={entry.id} size="sm" variant="outline" disabled title="Coming soon">
                    {`${entry.label} (soon)`}
                  </Button>
                ))}
              </div>
            </div>
            <div className="flex flex-col gap-2">
              <div className="text-xs font-medium">Include</div>
              {[
                ["export-variables", "Variables", includeVariables, setIncludeVariables],
                ["export-metadata", "Metadata", includeMetadata, setIncludeMetadata],
                ["export-secrets", "Secrets (tokens, passwords)", includeSecrets, setIncludeSecrets],
              ].map(([id, label, checked, set]) => (
                <div key={id as string} className="flex items-center gap-2">
                  <Checkbox id={id as string} checked={checked as boolean} onCheckedChange={(value) => (set as (next: boolean) => void)(value === true)} />
                  <Label htmlFor={id as string}>{label as string}</Label>
                </div>
              ))}
            </div>
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">Select a collection to export.</p>
        )}
        {failure && (
          <p role="alert" className="text-sm text-destructive">
            {failure}
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => close(false)}>
            Cancel
          </Button>
          <Button disabled={!graph || exporting} onClick={() => void save()}>
            {exporting ? "Exporting…" : "Export"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
