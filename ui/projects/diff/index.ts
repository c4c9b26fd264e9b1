export { buildFileDiff, MAX_DIFF_LINES, type DiffHunk, type DiffLine, type FileDiff, type FileDiffBadge, type FileDiffInput } from "./fileDiff";
