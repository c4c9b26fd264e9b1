import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../foundation/kit";
import { setEnvironmentManagerOpen, useAppDispatch, useAppSelector } from "../../foundation/store";
import { clearLiveEnvironmentVariables, setEnvironmentDirty } from "../environments";
import { EnvironmentManager } from "./EnvironmentManager";
import { selectEnvironmentsState } from "./environmentManagerState";

export const DISCARD_ENVIRONMENT_CHANGES = "You have unsaved environment changes. Discard them?";

export function EnvironmentManagerDialog() {
  const dispatch = useAppDispatch();
  const open = useAppSelector((state) => state.ui.environmentManagerOpen);
  const dirty = useAppSelector((state) => selectEnvironmentsState(state).dirty);
  const selectedId = useAppSelector((state) => selectEnvironmentsState(state).selectedEnvironmentId);

  const onOpenChange = (next: boolean) => {
    if (next) {
      dispatch(setEnvironmentManagerOpen(true));
      return;
    }
    if (dirty) {
      if (!window.confirm(DISCARD_ENVIRONMENT_CHANGES)) return;
      if (selectedId) dispatch(clearLiveEnvironmentVariables(selectedId));
      dispatch(setEnvironmentDirty(false));
    }
    dispatch(setEnvironmentManagerOpen(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="flex max-h-[min(88vh,900px)] w-[min(960px,calc(100vw-2rem))] max-w-none flex-col gap-0 overflow-hidden p-0 sm:w-[min(960px,calc(100vw-2rem))]"
        onEscapeKeyDown={(event) => {
          // Escape in the rename field puts the stored name back; it does not close the dialog.
          if (event.target instanceof Element && event.target.closest("[data-rename-field]")) event.preventDefault();
        }}
      >
        <DialogHeader className="border-b border-border px-6 pb-3 pt-5">
          <DialogTitle>Manage Environments</DialogTitle>
          <DialogDescription>Define variables for global or collection-scoped requests. Changes preview live before you save.</DialogDescription>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-y-auto">
          <EnvironmentManager />
        </div>
      </DialogContent>
    </Dialog>
  );
}
