export function GitHistoryView() {
  return <h3 className="p-4 text-sm font-medium">Commits</h3>;
}
