import { lazy, Suspense, useMemo, useState, type ReactNode } from "react";
import type { CollectionTreeActions, PendingImport } from "../tree";

// The dialogs, and the formats' code they run, load when one is first opened,
// so the first screen does not carry them; once loaded they stay mounted and
// open and close from their flags.
const ImportCollectionDialog = lazy(() => import("./ImportCollectionDialog").then((module) => ({ default: module.ImportCollectionDialog })));
const ExportCollectionDialog = lazy(() => import("./ExportCollectionDialog").then((module) => ({ default: module.ExportCollectionDialog })));

/** The import and export dialogs with the tree actions that open them; the caller places `dialogs` in the page. */
export function useExchangeDialogs(): { actions: Pick<CollectionTreeActions, "openImportDialog" | "openExportDialog">; dialogs: ReactNode } {
  const [importOpen, setImportOpen] = useState(false);
  const [importMounted, setImportMounted] = useState(false);
  const [pending, setPending] = useState<PendingImport | null>(null);
  const [exportId, setExportId] = useState<string | null>(null);
  const [exportOpen, setExportOpen] = useState(false);
  const [exportMounted, setExportMounted] = useState(false);
  const actions = useMemo(
    () => ({
      openImportDialog: (next: PendingImport | null) => {
        setPending(next);
        setImportOpen(true);
        setImportMounted(true);
      },
      openExportDialog: (collectionId: string) => {
        setExportId(collectionId);
        setExportOpen(true);
        setExportMounted(true);
      },
    }),
    [],
  );
  const dialogs = (
    <>
      {importMounted && (
        <Suspense fallback={null}>
          <ImportCollectionDialog
            open={importOpen}
            onOpenChange={(open) => {
              setImportOpen(open);
              if (!open) setPending(null);
            }}
            initialContent={pending?.content}
            initialFilename={pending?.filename}
          />
        </Suspense>
      )}
      {exportMounted && (
        <Suspense fallback={null}>
          <ExportCollectionDialog open={exportOpen} onOpenChange={setExportOpen} collectionId={exportId} />
        </Suspense>
      )}
    </>
  );
  return { actions, dialogs };
}
