import { Buffer } from "buffer";

// The git client library expects Node's Buffer as a global; this module is
// imported first so the global exists before any library module runs.
(globalThis as { Buffer?: typeof Buffer }).Buffer ??= Buffer;
