import { Buffer } from "buffer";

// The git client library expects Node's Buffer as a global; the module that
// loads the library imports this first, so the global exists before any of
// the library's modules runs, and the page's boot does not carry it.
(globalThis as { Buffer?: typeof Buffer }).Buffer ??= Buffer;
