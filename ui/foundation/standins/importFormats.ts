import type { CollectionGraph } from "../model";

/** A collection file read by one of the import formats. */
export interface ReadCollectionFile {
  result: CollectionGraph;
  preview: unknown;
}

/**
 * Reads an exported collection file into a collection graph; null when no
 * format reads it. Stands in until collection files can be imported: no
 * format is known, so no file is read.
 */
export async function readCollectionFile(_content: string, _filename: string, _formatId?: string | null): Promise<ReadCollectionFile | null> {
  return null;
}
