// The requests area's part of the store: its slices and its workspace loads.
// The shell imports this once, before the store is used.
import { injectSlice } from "../foundation/appStore";
import { registerWorkspaceLoad } from "../foundation/workspaces";
// Through the folders' indexes: the bundle takes only the slices and loads
// named here, not the views the indexes also carry.
import { cookiesReducer, loadCookies } from "./cookies";
import { environmentsReducer, fetchEnvironments } from "./environments";
import { collectionSettingsReducer } from "./folderSettings";
import { networkLogReducer } from "./networkLog";
import { apiTestingReducer } from "./loadtest";

injectSlice("environments", environmentsReducer);
injectSlice("cookies", cookiesReducer);
injectSlice("collectionSettings", collectionSettingsReducer);
injectSlice("networkLog", networkLogReducer);
injectSlice("apiTesting", apiTestingReducer);

registerWorkspaceLoad("environments", () => fetchEnvironments());
registerWorkspaceLoad("cookies", () => loadCookies());
