import { useEffect, useMemo, useState } from "react";
import { inspectJsonText, type JsonInspection } from "../payload";

/**
 * The body's JSON inspection: at once for a short body, else null until the
 * worker answers, so a large body never holds up the page's thread.
 */
export function useJsonInspection(body: string): JsonInspection | null {
  const immediate = useMemo(() => inspectJsonText(body), [body]);
  const [answered, setAnswered] = useState<{ body: string; inspection: JsonInspection } | null>(null);
  useEffect(() => {
    if (!(immediate instanceof Promise)) return;
    let current = true;
    void immediate.then((inspection) => {
      if (current) setAnswered({ body, inspection });
    });
    return () => {
      current = false;
    };
  }, [immediate, body]);
  if (!(immediate instanceof Promise)) return immediate;
  return answered?.body === body ? answered.inspection : null;
}
