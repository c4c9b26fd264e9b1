export function GitConflictBar({ path }: { path: string }) {
  return <h3 className="px-4 py-2 text-sm font-medium">Conflict in {path}</h3>;
}
