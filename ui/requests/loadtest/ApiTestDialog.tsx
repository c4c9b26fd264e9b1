import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, TooltipProvider } from "../../foundation/kit";
import { setApiTestingOpen, useAppDispatch, useAppSelector } from "../../foundation/store";
import { loadTestRequestSnapshot } from "../scriptRunner";
import { ApiTestConfigForm } from "./ApiTestConfigForm";
import { ApiTestResults } from "./ApiTestResults";
import {
  backToApiTestingConfig,
  patchApiTestingConfig,
  replaceApiTestingConfig,
  setApiTestingError,
  setApiTestingResultsTab,
} from "./apiTestingSlice";
import { startApiTest, stopApiTest } from "./apiTestingThunks";

export const NO_ACTIVE_REQUEST = "No active request tab — open a request first, then try again.";
export const STOP_AND_CLOSE_QUESTION = "A test is still running. Stop it and close?";
// Help opens after the same short pause on every icon, also when moving from one to the next.
const HELP_DELAY_MS = 180;

export function ApiTestDialog() {
  const dispatch = useAppDispatch();
  const open = useAppSelector((state) => state.ui.apiTestingOpen);
  const { view, config, run, running, resultsTab, lastError } = useAppSelector((state) => state.apiTesting);
  const draft = useAppSelector((state) => (state.tabs.activeTabId ? state.request.drafts[state.tabs.activeTabId] : undefined));

  // A rejected start leaves its message in the form's error box.
  const start = () => void dispatch(startApiTest());
  const stop = () => void dispatch(stopApiTest());
  const requestClose = () => {
    if (running) {
      if (!window.confirm(STOP_AND_CLOSE_QUESTION)) return;
      stop();
    }
    dispatch(setApiTestingOpen(false));
  };
  const useActiveRequest = () => {
    if (!draft) {
      dispatch(setApiTestingError(NO_ACTIVE_REQUEST));
      return;
    }
    dispatch(setApiTestingError(null));
    dispatch(
      patchApiTestingConfig(
        loadTestRequestSnapshot({
          method: draft.method,
          url: draft.url,
          headers: draft.headers,
          params: draft.params,
          bodyType: draft.bodyType,
          body: draft.body,
          authType: draft.auth.type,
          auth: draft.auth,
        }),
      ),
    );
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? dispatch(setApiTestingOpen(true)) : requestClose())}>
      <DialogContent
        onEscapeKeyDown={(event) => {
          event.preventDefault();
          requestClose();
        }}
        onInteractOutside={(event) => event.preventDefault()}
        className="flex max-h-[min(820px,90vh)] w-[min(920px,calc(100vw-32px))] max-w-none flex-col gap-0 overflow-hidden p-0 sm:w-[min(920px,calc(100vw-32px))]"
      >
        <TooltipProvider delayDuration={HELP_DELAY_MS} skipDelayDuration={0}>
          <DialogHeader className="border-b p-4 pr-10">
            <DialogTitle>API Testing</DialogTitle>
            <DialogDescription>
              Pick a colored preset, tweak settings, then run — hover the <em className="font-semibold not-italic">i</em> icons for help.
            </DialogDescription>
          </DialogHeader>
          {view === "config" ? (
            <ApiTestConfigForm
              config={config}
              onChange={(patch) => {
                dispatch(setApiTestingError(null));
                dispatch(patchApiTestingConfig(patch));
              }}
              onReplace={(next) => {
                dispatch(setApiTestingError(null));
                dispatch(replaceApiTestingConfig(next));
              }}
              onUseActiveRequest={useActiveRequest}
              onRun={start}
              disabled={running}
              error={lastError}
              hasActiveRequest={draft !== undefined}
            />
          ) : (
            <div className="min-h-0 flex-1 overflow-y-auto">
              <ApiTestResults
                config={config}
                run={run}
                resultsTab={resultsTab}
                onResultsTab={(tab) => dispatch(setApiTestingResultsTab(tab))}
                onStop={stop}
                onBack={() => (running ? stop() : dispatch(backToApiTestingConfig()))}
                onRunAgain={start}
                running={running}
              />
            </div>
          )}
        </TooltipProvider>
      </DialogContent>
    </Dialog>
  );
}
