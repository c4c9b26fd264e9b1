// Git's part of the store: its slice, and what it does when the project's
// files change or a view asks for the git tab. The shell imports this once,
// before the store is used.
import { injectSlice, startAppListening } from "../../foundation/appStore";
import { collectionGitInitAsked, gitTabAsked, warnOnFailure } from "../../foundation/store";
import { projectFilesChanged } from "../sync";
import { gitReducer } from "./gitSlice";
import { requestCollectionGitInit, requestGitStatusRefresh, requestGitUiTab } from "./lazyActions";

injectSlice("git", gitReducer);

startAppListening({ actionCreator: projectFilesChanged, effect: (_, { dispatch }) => void dispatch(requestGitStatusRefresh()).then(warnOnFailure) });
startAppListening({ actionCreator: gitTabAsked, effect: (_, { dispatch }) => void dispatch(requestGitUiTab()).then(warnOnFailure) });
startAppListening({
  actionCreator: collectionGitInitAsked,
  effect: ({ payload }, { dispatch }) => void dispatch(requestCollectionGitInit(payload)).then(warnOnFailure),
});
