// The request subsystem's part of the store: its slices and its workspace loads.
// The shell imports this once, before the store is used.
import { injectSlice } from "../foundation/store";
import { registerWorkspaceLoad } from "../foundation/workspaces";
import { cookiesReducer, loadCookies } from "./cookies";
import { environmentsReducer, fetchEnvironments } from "./environments";
import { collectionSettingsReducer } from "./folderSettings";
import { networkLogReducer } from "./networkLog";

injectSlice("environments", environmentsReducer);
injectSlice("cookies", cookiesReducer);
injectSlice("collectionSettings", collectionSettingsReducer);
injectSlice("networkLog", networkLogReducer);

registerWorkspaceLoad("environments", () => fetchEnvironments());
registerWorkspaceLoad("cookies", () => loadCookies());
