import { useCallback } from "react";
import { useAppDispatch } from "../../foundation/store";
import { addEnvironment, type EnvironmentRecord } from "../environments";
import { defaultEnvironmentName } from "./environmentManagerState";

/** Creates a default-named environment in the collection, or among the globals without one; the slice selects it. */
export function useCreateEnvironment() {
  const dispatch = useAppDispatch();
  return useCallback(
    (scopeList: readonly EnvironmentRecord[], collectionId: string | null) =>
      dispatch(addEnvironment({ name: defaultEnvironmentName(scopeList), variables: [], collectionId })),
    [dispatch],
  );
}
