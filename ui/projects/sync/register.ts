// The project sync's part of the store: it answers what the request views ask
// of a tab (save, autosave, the choices on a file changed on disk). The shell
// imports this once, before the store is used.
import { startAppListening } from "../../foundation/appStore";
import { overwriteWithDraftAsked, projectDraftEdited, reloadTabFromDiskAsked, saveTabAsked, warnOnFailure } from "../../foundation/store";
import { saveActiveTab } from "./saveActiveTab";
import { autoSaveTabIfFilesystem, overwriteWithDraft, reloadTabFromDisk } from "./syncActions";

startAppListening({ actionCreator: saveTabAsked, effect: ({ payload }, { dispatch }) => void dispatch(saveActiveTab(payload)).then(warnOnFailure) });
startAppListening({ actionCreator: projectDraftEdited, effect: ({ payload }, { dispatch }) => dispatch(autoSaveTabIfFilesystem(payload)) });
startAppListening({ actionCreator: reloadTabFromDiskAsked, effect: ({ payload }, { dispatch }) => void dispatch(reloadTabFromDisk(payload)).then(warnOnFailure) });
startAppListening({ actionCreator: overwriteWithDraftAsked, effect: ({ payload }, { dispatch }) => void dispatch(overwriteWithDraft(payload)).then(warnOnFailure) });
