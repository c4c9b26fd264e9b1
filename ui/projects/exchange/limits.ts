/** How deep folders may nest in an imported file; walks over files are iterative, but the tree is not meant for more. */
export const MAX_FOLDER_DEPTH = 64;

export const TOO_DEEP_MESSAGE = `Folders are nested more than ${MAX_FOLDER_DEPTH} levels deep; this file cannot be imported.`;

export function emptyUrlWarning(name: string) {
  return { path: name, message: `Request "${name}" has an empty URL.` };
}
