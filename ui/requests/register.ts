// The request subsystem's part of the store: its slices and its workspace loads.
// The shell imports this once, before the store is used.
import { injectSlice } from "../foundation/store";
import { registerWorkspaceLoad } from "../foundation/workspaces";
// Straight from the slices' own modules: the folders' indexes also carry views,
// which the boot script does not need.
import { loadCookies } from "./cookies/cookieThunks";
import { cookiesReducer } from "./cookies/cookiesSlice";
import { fetchEnvironments } from "./environments/environmentThunks";
import { environmentsReducer } from "./environments/environmentsSlice";
import { collectionSettingsReducer } from "./folderSettings/collectionSettingsSlice";
import { networkLogReducer } from "./networkLog/networkLogSlice";

injectSlice("environments", environmentsReducer);
injectSlice("cookies", cookiesReducer);
injectSlice("collectionSettings", collectionSettingsReducer);
injectSlice("networkLog", networkLogReducer);

registerWorkspaceLoad("environments", () => fetchEnvironments());
registerWorkspaceLoad("cookies", () => loadCookies());
