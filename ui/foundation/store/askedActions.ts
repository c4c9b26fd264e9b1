import { createAction } from "@reduxjs/toolkit";

// What a view of a lower area asks for that a higher area carries out: saving
// a tab (to the database or a project folder), answering a file changed on
// disk, the git tab. The area that owns the work listens for these; a page
// without it does nothing.

/** The tab's draft is to be stored, as Save does. */
export const saveTabAsked = createAction<string>("tabs/saveAsked");
/** The user keeps what is on disk for this tab ("Reload from disk"). */
export const reloadTabFromDiskAsked = createAction<string>("filesystem/reloadTabAsked");
/** The user writes this tab's draft over a file changed on disk ("Overwrite"). */
export const overwriteWithDraftAsked = createAction<string>("filesystem/overwriteAsked");
/** A tab's draft was edited while the window shows a project folder; asked only then. */
export const projectDraftEdited = createAction<string>("filesystem/draftEdited");
/** The git tab is to be opened or shown. */
export const gitTabAsked = createAction("git/uiTabAsked");
/** A root collection is to be exported into a new git project folder. */
export const collectionGitInitAsked = createAction<string>("git/collectionInitAsked");
