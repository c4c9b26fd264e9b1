import { createAction } from "@reduxjs/toolkit";

// What happened to the bound project folder, for the areas that follow it;
// the project sync itself does not wait for them.

/** The program wrote or read files of the project, so their git status may have changed. */
export const projectFilesChanged = createAction("project/filesChanged");
