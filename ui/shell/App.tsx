import { useEffect, useRef, useState } from "react";
import { useAppDispatch, useAppSelector } from "../foundation/store";
import { useThemeClass } from "../foundation/theme";
import { appBootSteps } from "./bootSteps";
import { Deferred, LazyMainLayout } from "./layout/lazyViews";
import { dismissSplash, setSplashStatus, waitTwoFrames } from "./splash";
import { useBootSequence } from "./useBootSequence";

/**
 * Once the splash is gone and the page is idle, the code editor's library loads, so the first view that
 * shows an editor (a large response above all) need not wait for it. Where the page cannot tell when it
 * is idle, the editor loads on first use.
 */
function loadCodeEditorWhenIdle() {
  // Imported here so that the boot script does not carry the editor's loader.
  // A failed load is reported where an editor is drawn.
  if (typeof requestIdleCallback === "function")
    requestIdleCallback(() => void import("../foundation/codeEditor").then((editor) => editor.preloadCodeEditor(), () => {}));
}

export function App() {
  const dispatch = useAppDispatch();
  const theme = useAppSelector((state) => state.settings.theme);
  useThemeClass(theme);
  // Made once: the boot runs once per page.
  const [steps] = useState(() => appBootSteps(dispatch));
  const { phase, ready } = useBootSequence(steps);
  const dismissed = useRef(false);

  useEffect(() => {
    if (phase === "workspace") setSplashStatus("Loading workspace…");
    else if (phase === "ready") setSplashStatus("Almost ready…");
  }, [phase]);

  useEffect(() => {
    if (!ready || dismissed.current) return;
    dismissed.current = true;
    void waitTwoFrames().then(dismissSplash).then(loadCodeEditorWhenIdle);
  }, [ready]);

  if (!ready) return null;
  return (
    <div className="app-shell-enter h-full">
      <Deferred>
        <LazyMainLayout />
      </Deferred>
    </div>
  );
}
