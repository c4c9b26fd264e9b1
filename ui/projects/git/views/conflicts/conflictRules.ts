import { REQUEST_EXT } from "../../../format";

/** A rebase replays REBASE_HEAD onto HEAD, so that commit is "theirs" there. */
export const theirsTitle = (rebaseInProgress: boolean) => `Keep their version (${rebaseInProgress ? "REBASE_HEAD" : "MERGE_HEAD"})`;

/** Only request files open in an editor tab; the extension is matched exactly. */
export const opensAsRequest = (path: string) => path.endsWith(REQUEST_EXT);
