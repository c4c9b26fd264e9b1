import { useMemo, useState, type ReactNode } from "react";
import type { CollectionTreeActions, PendingImport } from "../../foundation/tree";
import { ExportCollectionDialog } from "./ExportCollectionDialog";
import { ImportCollectionDialog } from "./ImportCollectionDialog";

/** The import and export dialogs with the tree actions that open them; the caller places `dialogs` in the page. */
export function useExchangeDialogs(): { actions: Pick<CollectionTreeActions, "openImportDialog" | "openExportDialog">; dialogs: ReactNode } {
  const [importOpen, setImportOpen] = useState(false);
  const [pending, setPending] = useState<PendingImport | null>(null);
  const [exportId, setExportId] = useState<string | null>(null);
  const [exportOpen, setExportOpen] = useState(false);
  const actions = useMemo(
    () => ({
      openImportDialog: (next: PendingImport | null) => {
        setPending(next);
        setImportOpen(true);
      },
      openExportDialog: (collectionId: string) => {
        setExportId(collectionId);
        setExportOpen(true);
      },
    }),
    [],
  );
  const dialogs = (
    <>
      <ImportCollectionDialog
        open={importOpen}
        onOpenChange={(open) => {
          setImportOpen(open);
          if (!open) setPending(null);
        }}
        initialContent={pending?.content}
        initialFilename={pending?.filename}
      />
      <ExportCollectionDialog open={exportOpen} onOpenChange={setExportOpen} collectionId={exportId} />
    </>
  );
  return { actions, dialogs };
}
