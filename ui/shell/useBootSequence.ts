import { useEffect, useRef, useState } from "react";

export type BootPhase = "boot" | "workspace" | "ready";

/** The splash shows at least this long, so a fast boot does not flash it. */
export const MIN_BOOT_MS = 80;

export interface BootSteps {
  boot: () => Promise<unknown>;
  workspace: () => Promise<unknown>;
}

const noSteps: BootSteps = {
  boot: () => Promise.resolve(),
  workspace: () => Promise.resolve(),
};

/**
 * Steps through boot → workspace → ready. Ready comes at least MIN_BOOT_MS
 * after the start, also when a step failed; a failed boot step skips the
 * workspace step.
 */
export function useBootSequence(steps: BootSteps = noSteps): { phase: BootPhase; ready: boolean } {
  const [phase, setPhase] = useState<BootPhase>("boot");
  const started = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    // Runs once per page even when the effect is set up twice.
    if (!started.current) {
      started.current = true;
      const startedAt = performance.now();
      void (async () => {
        try {
          await steps.boot();
          if (mounted.current) setPhase("workspace");
          await steps.workspace();
        } catch {
          // The interface opens with its defaults; the failure is not shown.
        }
        const elapsed = performance.now() - startedAt;
        if (elapsed < MIN_BOOT_MS) await new Promise((resolve) => setTimeout(resolve, MIN_BOOT_MS - elapsed));
        if (mounted.current) setPhase("ready");
      })();
    }
    return () => {
      mounted.current = false;
    };
    // The boot runs once per page.
  }, []);

  return { phase, ready: phase === "ready" };
}
