// One entry for the send benchmark, so every module comes from one module graph
// (one store, one database handle, one transport).
import { injectSlice } from "../ui/foundation/appStore";
import { cookiesReducer } from "../ui/requests/cookies";
import { environmentsReducer } from "../ui/requests/environments";
import { collectionSettingsReducer } from "../ui/requests/folderSettings";
import { networkLogReducer } from "../ui/requests/networkLog/networkLogSlice";

// The slices ui/requests/register adds, without its views (whose style
// sheets the module runner does not load).
injectSlice("environments", environmentsReducer);
injectSlice("cookies", cookiesReducer);
injectSlice("collectionSettings", collectionSettingsReducer);
injectSlice("networkLog", networkLogReducer);

export * as db from "../ui/foundation/db";
export { executeRequest } from "../ui/foundation/host";
export { createRequestDraft } from "../ui/foundation/model";
export { initDraft } from "../ui/foundation/store";
export { makeTestStore } from "../ui/foundation/appStore/testStore";
export { buildRequestPayload } from "../ui/requests/payload";
export { sendRequest } from "../ui/requests/send";
