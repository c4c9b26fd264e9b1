import { useEffect } from "react";
import { useAppDispatch, useAppSelector } from "../../foundation/store";
import { buildRunnerQueue, queueDiffers } from "../queue";
import { refreshRunnerQueue } from "../runnerSlice";

/** Keeps the session's queue in step with the collection tree: renamed, added and removed requests. */
export function useQueueSync(): void {
  const dispatch = useAppDispatch();
  const config = useAppSelector((state) => state.runner.config);
  const queue = useAppSelector((state) => state.runner.queue);
  const folders = useAppSelector((state) => state.collections.folders);
  const requests = useAppSelector((state) => state.collections.requests);
  useEffect(() => {
    if (!config) return;
    const fresh = buildRunnerQueue(config.collectionId, config.folderId, folders, requests);
    if (queueDiffers(queue, fresh)) dispatch(refreshRunnerQueue(fresh));
  }, [config, queue, folders, requests, dispatch]);
}
