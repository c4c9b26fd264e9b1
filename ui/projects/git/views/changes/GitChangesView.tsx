export function GitChangesView() {
  return <h3 className="px-3 py-2 text-xs font-medium">Changes</h3>;
}
