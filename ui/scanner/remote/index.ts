// Scanning a repository hosted on the service without cloning it: the
// address, the in-memory file access, the REST client and the hosted scan.
export * from "./repoAddress";
export { MEMORY_SCAN_ROOT, createMemoryScanFs, memoryScanFsFromFiles, type MemoryScanFs } from "./memoryScanFs";
export * from "./serviceAddresses";
export * from "./githubClient";
export * from "./repoFiles";
export { mapWithConcurrency, throwIfScanCancelled } from "./concurrency";
export * from "./scanGitHubRepository";
