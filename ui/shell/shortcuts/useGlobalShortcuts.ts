import { useEffect } from "react";
import { useStore } from "react-redux";
import { useAppDispatch, type RootState } from "../../foundation/store";
import { shortcutFor, shortcutStateOf } from "./shortcuts";

/**
 * One key listener on the window, in the capture phase so it runs before the
 * focused control. It reads the store when a key arrives rather than
 * subscribing to it, so typing in a field does not re-render the layout that
 * holds this hook.
 */
export function useGlobalShortcuts(): void {
  const dispatch = useAppDispatch();
  const store = useStore<RootState>();

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const run = shortcutFor(event, shortcutStateOf(store.getState()));
      if (!run) return;
      event.preventDefault();
      event.stopPropagation();
      run(dispatch);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [dispatch, store]);
}
