import { useEffect, useState, type DragEvent } from "react";
import { confirmCollectionImport, MAX_IMPORT_FILE_BYTES, tooLargeFileMessage, type ImportStrategy } from "../../foundation/collections";
import { Button, cn, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../../foundation/kit";
import { useAppDispatch, useAppSelector } from "../../foundation/store";
import { findExistingCollection, previewImport } from "./pipeline";
import { pickCollectionFile, rejectionText } from "./readPickedFile";
import type { ImportPreview } from "./types";

export interface ImportCollectionDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  initialContent?: string;
  initialFilename?: string;
}

const STRATEGIES: Array<{ id: ImportStrategy; label: string }> = [
  { id: "duplicate", label: "Duplicate" },
  { id: "merge", label: "Merge" },
  { id: "replace", label: "Replace" },
  { id: "skip", label: "Skip" },
];

const WARNINGS_SHOWN = 5;

// The format is detected within the preview, which reads the text once.
function analyse(content: string, filename: string | null): ImportPreview {
  return previewImport(content, filename);
}

export function ImportCollectionDialog({ open, onOpenChange, initialContent, initialFilename }: ImportCollectionDialogProps) {
  const dispatch = useAppDispatch();
  const folders = useAppSelector((state) => state.collections.folders);
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [filename, setFilename] = useState<string | null>(null);
  const [content, setContent] = useState("");
  const [strategy, setStrategy] = useState<ImportStrategy>("duplicate");
  const [importing, setImporting] = useState(false);
  // A refusal the dialog shows itself: a file it could not read, an import that failed.
  const [failure, setFailure] = useState<string | null>(null);

  const take = (text: string, name: string | null) => {
    setContent(text);
    setFilename(name);
    setFailure(null);
    setPreview(analyse(text, name));
  };

  useEffect(() => {
    if (open && typeof initialContent === "string" && initialContent !== "") take(initialContent, initialFilename ?? null);
  }, [open, initialContent, initialFilename]);

  useEffect(() => {
    if (open) return;
    setPreview(null);
    setFilename(null);
    setContent("");
    setStrategy("duplicate");
    setFailure(null);
  }, [open]);

  const choose = async () => {
    const picked = await pickCollectionFile(dispatch);
    if (!picked) return;
    if ("error" in picked) setFailure(picked.error);
    else take(picked.content, picked.filename);
  };

  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (!file) return;
    if (file.size > MAX_IMPORT_FILE_BYTES) {
      setFailure(tooLargeFileMessage(file.name));
      return;
    }
    file.text().then(
      (text) => take(text, file.name),
      (reason: unknown) => setFailure(`"${file.name}" cannot be read: ${reason instanceof Error ? reason.message : String(reason)}`),
    );
  };

  const result = preview?.result ?? null;
  const clash = result ? findExistingCollection(result, folders) : undefined;
  const showsPreview = preview !== null && preview.errors.length === 0;

  const confirm = async () => {
    if (!preview?.result || content === "") return;
    setImporting(true);
    setFailure(null);
    try {
      const outcome = await dispatch(confirmCollectionImport({ content, filename: filename ?? "", formatId: preview.formatId, strategy }));
      if (confirmCollectionImport.fulfilled.match(outcome)) onOpenChange(false);
      else setFailure(rejectionText(outcome, "Import failed"));
    } finally {
      setImporting(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" data-import-dialog="">
        <DialogHeader>
          <DialogTitle>Import Collection</DialogTitle>
        </DialogHeader>
        {preview === null && (
          <div
            className="flex flex-col items-center gap-3 rounded-md border border-dashed border-border p-6 text-center text-sm text-muted-foreground"
            onDragOver={(event) => event.preventDefault()}
            onDrop={drop}
          >
            <p>Drop a Korvane or Postman collection file here, or browse to select one.</p>
            <Button variant="outline" onClick={() => void choose()}>
              Choose file
            </Button>
          </div>
        )}
        {preview !== null && !showsPreview && (
          <div className="flex flex-col gap-3">
            {preview.errors.map((error, index) => (
              <div key={index} className="rounded-md border border-destructive/40 bg-destructive/10 p-3 text-sm">
                <strong className="block text-destructive">{error.message}</strong>
                {error.suggestion && <span className="text-muted-foreground">{error.suggestion}</span>}
              </div>
            ))}
            <Button variant="outline" className="self-start" onClick={() => void choose()}>
              Try another file
            </Button>
          </div>
        )}
        {showsPreview && result && <PreviewView preview={preview} filename={filename} clash={clash?.name} strategy={strategy} onStrategy={setStrategy} />}
        {failure && (
          <p role="alert" className="text-sm text-destructive">
            {failure}
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          {showsPreview && (
            <Button disabled={!result || importing} onClick={() => void confirm()}>
              {importing ? "Importing…" : "Import"}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function PreviewView({
  preview,
  filename,
  clash,
  strategy,
  onStrategy,
}: {
  preview: ImportPreview;
  filename: string | null;
  clash: string | undefined;
  strategy: ImportStrategy;
  onStrategy(strategy: ImportStrategy): void;
}) {
  return (
    <div className="flex flex-col gap-3 text-sm">
      <div>
        <div className="font-semibold" data-import-collection-name="">
          {preview.collectionName}
        </div>
        <div className="text-xs text-muted-foreground">
          {`Format: ${preview.formatLabel}`}
          {filename ? ` · ${filename}` : ""}
        </div>
      </div>
      <div className="grid grid-cols-3 gap-2">
        {[
          [preview.folderCount, "Folders"],
          [preview.requestCount, "Requests"],
          [preview.variableCount, "Variables"],
        ].map(([count, label]) => (
          <div key={label} className="rounded-md border border-border p-2 text-center" data-import-count={label}>
            <div className="text-lg font-semibold">{count}</div>
            <div className="text-xs text-muted-foreground">{label}</div>
          </div>
        ))}
      </div>
      {preview.folderNames.length > 0 && (
        <div>
          <div className="mb-1 text-xs font-medium">Top-level folders</div>
          <div className="flex flex-wrap gap-1">
            {preview.folderNames.map((name, index) => (
              <span key={index} className="rounded-sm bg-muted px-1.5 py-0.5 text-xs">
                {name}
              </span>
            ))}
          </div>
        </div>
      )}
      {preview.warnings.length > 0 && (
        <div data-import-warnings="">
          <div className="mb-1 text-xs font-medium">{`Warnings (${preview.warnings.length})`}</div>
          <ul className="list-disc pl-5 text-xs text-muted-foreground">
            {preview.warnings.slice(0, WARNINGS_SHOWN).map((warning, index) => (
              <li key={index}>{warning.path ? `${warning.path}: ${warning.message}` : warning.message}</li>
            ))}
          </ul>
        </div>
      )}
      {(preview.scriptRequestCount > 0 || preview.localFiles.length > 0) && (
        <div className="rounded-md border border-border bg-muted/40 p-2 text-xs" data-import-effects="">
          {preview.scriptRequestCount > 0 && (
            <p>{`${preview.scriptRequestCount} ${preview.scriptRequestCount === 1 ? "request contains scripts that run" : "requests contain scripts that run"} when sent`}</p>
          )}
          {preview.localFiles.length > 0 && (
            <div>
              <p>Local files read when sent:</p>
              <ul className="list-disc pl-5 font-mono">
                {preview.localFiles.slice(0, WARNINGS_SHOWN).map((path) => (
                  <li key={path}>{path}</li>
                ))}
                {preview.localFiles.length > WARNINGS_SHOWN && <li>{`and ${preview.localFiles.length - WARNINGS_SHOWN} more`}</li>}
              </ul>
            </div>
          )}
        </div>
      )}
      {clash !== undefined && (
        <div data-import-clash="">
          <div className="mb-1 text-xs">{`A collection named "${clash}" already exists`}</div>
          <div className="grid grid-cols-2 gap-2">
            {STRATEGIES.map((choice) => (
              <Button key={choice.id} size="sm" variant={strategy === choice.id ? "default" : "outline"} aria-pressed={strategy === choice.id} onClick={() => onStrategy(choice.id)} className={cn(strategy === choice.id && "ring-1 ring-ring")}>
                {choice.label}
              </Button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
