import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fetchCollections } from "../ui/foundation/collections";
import { createFolderRow, ensureDefaultWorkspace } from "../ui/foundation/db";
import { createAppStore } from "../ui/foundation/appStore";
import "../ui/requests/register";
import { openCollectionSettings, patchSettingsDraft, saveCollectionSettings, selectSettingsDraft } from "../ui/requests/folderSettings";
import { startDataHost, type DataHost } from "./support/data-host";

// The settings tab's store path against `korvane --serve`: open a folder's
// draft, edit it as the view does, save, and read the row back with sqlite3.

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
  await ensureDefaultWorkspace();
});

afterAll(async () => {
  await host?.stop();
});

async function storeWithFolders() {
  const store = createAppStore();
  await store.dispatch(fetchCollections()).unwrap();
  return store;
}

describe("saving collection settings", () => {
  it("writes every edited settings column of the folder and clears the draft's dirty mark", async () => {
    const root = await createFolderRow("Shop");
    const store = await storeWithFolders();
    await store.dispatch(openCollectionSettings(root.id)).unwrap();
    store.dispatch(patchSettingsDraft({ description: "Shop endpoints" }));
    store.dispatch(patchSettingsDraft({ headers: [{ id: "h1", key: "X-Shop", value: "1", enabled: true }] }));
    store.dispatch(patchSettingsDraft({ variables: [{ id: "v1", key: "base", value: "http://127.0.0.1:9", enabled: true }] }));
    store.dispatch(patchSettingsDraft({ postResponseVars: [{ id: "p1", key: "token", expr: "$.data.token", enabled: true }] }));
    store.dispatch(patchSettingsDraft({ auth: { type: "bearer", bearer: { token: "t0ken" } } }));
    store.dispatch(patchSettingsDraft({ scripts: { preRequest: "pre()", postResponse: "post()", tests: "check()" } }));
    store.dispatch(patchSettingsDraft({ presets: { defaultMethod: "POST", baseUrl: "http://127.0.0.1:9/api" } }));
    expect(selectSettingsDraft(store.getState())?.dirty).toBe(true);

    await store.dispatch(saveCollectionSettings()).unwrap();

    const [row] = host.sqlite(`SELECT * FROM collections WHERE id = '${root.id}'`);
    expect(row.description).toBe("Shop endpoints");
    expect(JSON.parse(String(row.headers_json))).toEqual([{ id: "h1", key: "X-Shop", value: "1", enabled: true }]);
    expect(JSON.parse(String(row.variables_json))).toEqual([{ id: "v1", key: "base", value: "http://127.0.0.1:9", enabled: true }]);
    expect(JSON.parse(String(row.post_response_vars_json))).toEqual([{ id: "p1", key: "token", expr: "$.data.token", enabled: true }]);
    expect(row.auth_type).toBe("bearer");
    expect(JSON.parse(String(row.auth_json))).toEqual({ type: "bearer", bearer: { token: "t0ken" } });
    expect(JSON.parse(String(row.scripts_json))).toEqual({ preRequest: "pre()", postResponse: "post()", tests: "check()" });
    expect(JSON.parse(String(row.presets_json))).toEqual({ defaultMethod: "POST", baseUrl: "http://127.0.0.1:9/api" });

    const draft = selectSettingsDraft(store.getState());
    expect(draft?.dirty).toBe(false);
    expect(store.getState().tabs.tabs.find((tab) => tab.id === draft?.tabId)).toMatchObject({ unsaved: false, title: "Shop" });
  });

  it("keeps edits of a folder across a reopen and leaves its row alone until saved", async () => {
    const root = await createFolderRow("Billing");
    const child = await createFolderRow("Invoices", root.id);
    const store = await storeWithFolders();
    await store.dispatch(openCollectionSettings(child.id)).unwrap();
    store.dispatch(patchSettingsDraft({ description: "unsaved" }));

    const blocked = await store.dispatch(openCollectionSettings(root.id)).unwrap();
    expect(blocked).toMatchObject({ folderId: child.id, blocked: true });
    await store.dispatch(openCollectionSettings(child.id)).unwrap();
    expect(selectSettingsDraft(store.getState())?.settings.description).toBe("unsaved");
    expect(host.sqlite(`SELECT description FROM collections WHERE id = '${child.id}'`)[0].description ?? "").toBe("");
  });
});
