import type { FileDiff } from "../../../diff";

export function GitDiffView({ diff, onBack }: { diff: FileDiff | null; loading: boolean; onBack: () => void }) {
  return (
    <div className="p-4">
      <h3 className="text-sm font-medium">{diff?.path ?? "Diff"}</h3>
      <button type="button" onClick={onBack}>
        ← Back to Overview
      </button>
    </div>
  );
}
