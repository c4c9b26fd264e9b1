// Git's part of the store. The shell imports this once, before the store is used.
import { injectSlice } from "../../foundation/appStore";
import { provideGitActions } from "../../foundation/store";
import { initializeCollectionGit } from "./actions/initializeCollection";
import { openGitUiTab } from "./actions/openUiTab";
import { refreshGitStatus } from "./actions/refreshStatus";
import { gitReducer } from "./gitSlice";

injectSlice("git", gitReducer);
provideGitActions({
  refreshStatus: () => refreshGitStatus(),
  openUiTab: () => openGitUiTab(),
  initializeCollection: (rootCollectionId) => initializeCollectionGit(rootCollectionId),
});
