import { createAction } from "@reduxjs/toolkit";

// Stands in for the project action that puts a root collection's folder under
// git: the collection settings view asks for it and nothing handles it.

/** Asked for by the collection settings view; nothing handles it. */
export const initializeCollectionGit = createAction<string | null>("git/initializeCollectionGit");
