import { useSyncExternalStore } from "react";

// The theme hook keeps the class "dark" on the root element in step with the
// setting and the system preference, so that class is the effective look.
function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  return () => observer.disconnect();
}

const isDark = () => document.documentElement.classList.contains("dark");

/** Whether the dark look is in effect; re-renders when it changes. */
export function useDarkLook(): boolean {
  return useSyncExternalStore(subscribe, isDark, () => true);
}
