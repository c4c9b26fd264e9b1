import { useEffect, useRef, useState } from "react";
import { useAppDispatch, useAppSelector } from "../foundation/store";
import { useThemeClass } from "../foundation/theme";
import { appBootSteps } from "./bootSteps";
import { Deferred, LazyMainLayout } from "./layout/lazyViews";
import { dismissSplash, setSplashStatus, waitTwoFrames } from "./splash";
import { useBootSequence } from "./useBootSequence";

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
    void waitTwoFrames().then(dismissSplash);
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
