// An own-format export with what a re-import changes taken out: the ids, the
// collection's name, the time of the export and where environments sort.

type Json = Record<string, unknown>;

export function comparableOwnExport(text: string): unknown {
  const document = JSON.parse(text) as Json;
  const collection = document.collection as Json;
  const folders = collection.folders as Json[];
  const pathOf = new Map<string, string>([[String(collection.id), ""]]);
  // Folders come parents first, so each parent's path is known before its children's.
  for (const folder of folders) pathOf.set(String(folder.id), `${pathOf.get(String(folder.parent_id)) ?? "?"}/${String(folder.name)}`);
  return {
    settings: collection.settings ?? null,
    variables: collection.variables,
    folders: folders.map((folder) => ({ path: pathOf.get(String(folder.id)), sort_order: folder.sort_order, settings: folder.settings ?? null })),
    requests: (collection.requests as Json[]).map((request) => {
      const { id: _id, collectionId: _collectionId, ...draft } = request.draft as Json;
      return { folder: pathOf.get(String(request.collection_id)), name: request.name, sort_order: request.sort_order, draft };
    }),
    environments: (document.environments as Json[]).map((environment) => ({ name: environment.name, variables: environment.variables })),
    metadata: document.metadata,
  };
}
