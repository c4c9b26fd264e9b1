// @vitest-environment node
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { checkImports, readTree, RULES } from "./check-imports.mjs";

// Each case is one importing file (path under ui/, its text) beside a small
// tree that holds every target the cases name.
const tree = {
  "foundation/model/index.ts": "",
  "foundation/model/request.ts": "",
  "foundation/store/index.ts": "",
  "foundation/store/tabsSlice.ts": "",
  "foundation/kit/index.ts": "",
  "foundation/kit/testing.tsx": "",
  "foundation/host/index.ts": "",
  "foundation/host/core.ts": "",
  "requests/register.ts": "",
  "requests/editor/index.ts": "",
  "requests/editor/RequestEditor.tsx": "",
  "requests/send/index.ts": "",
  "requests/send/sendRequest.ts": "",
  "projects/format/index.ts": "",
  "projects/format/names.ts": "",
  "scripting/sandbox/index.ts": "",
  "runner/index.ts": "",
  "runner/engine.ts": "",
  "runner/register.ts": "",
  "projects/exchange/index.ts": "",
  "projects/exchange/register.ts": "",
  "projects/sync/register.ts": "",
  "projects/sync/watcher.ts": "",
  "projects/exchange/formats.ts": "",
  "projects/git/index.ts": "",
  "projects/git/register.ts": "",
  "projects/git/gitSlice.ts": "",
  "scanner/register.ts": "",
  "scanner/dialog/index.ts": "",
  "scanner/dialog/scannerSlice.ts": "",
  "shell/App.tsx": "",
  "shell/tabs/TabStrip.tsx": "",
  "assets/index.css": "",
  "assets/brand/mark-32.png": "",
};

const valid = [
  { name: "a foundation folder imports another one's index", file: "foundation/store/tabThunks.ts", text: 'import { newId } from "../model";' },
  { name: "a folder reaches freely inside itself", file: "foundation/store/store.ts", text: 'import { tabsReducer } from "./tabsSlice";' },
  { name: "a type comes through the index too", file: "foundation/store/rootState.ts", text: 'import type { RequestDraft } from "../model";' },
  { name: "requests import the foundation", file: "requests/send/sendRequest.ts", text: 'import { createAppAsyncThunk } from "../../foundation/store";' },
  { name: "the shell imports the requests area's registration", file: "shell/Root.tsx", text: 'import "../requests/register";' },
  { name: "the shell imports the exchange formats' registration", file: "shell/Root.tsx", text: 'import "../projects/exchange/register";' },
  { name: "the shell imports the project layer's registration", file: "shell/Root.tsx", text: 'import "../projects/sync/register";' },
  { name: "the shell is one folder: its parts import each other", file: "shell/layout/MainLayout.tsx", text: 'import { TabStrip } from "../tabs/TabStrip";' },
  { name: "a view loads another folder lazily through its index", file: "shell/layout/RequestArea.tsx", text: 'const load = () => import("../../requests/editor");' },
  { name: "a test renders with the kit's test helpers", file: "requests/editor/editor.test.tsx", text: 'import { render } from "../../foundation/kit/testing";' },
  { name: "any area imports a style sheet or an image by name", file: "foundation/brand/BrandLogo.tsx", text: 'import mark from "../../assets/brand/mark-32.png";' },
  { name: "project folders import the foundation", file: "projects/workspace/drafts.ts", text: 'import { createRequestDraft } from "../../foundation/model";' },
  { name: "a query asks for another form of a file inside the folder", file: "foundation/store/store.ts", text: 'import text from "./tabsSlice?realm-source";' },
  { name: "packages from node_modules are not checked", file: "foundation/kit/Button.tsx", text: 'import { Slot } from "radix-ui";' },
  {
    name: "the host names the bridge, the test transport's paths and the service commands",
    file: "foundation/host/testTransport.ts",
    text: 'const bridge = window.__KORVANE_BRIDGE__; fetch(`${origin}/ipc/invoke`); invoke("plugin:fs|stat", {});',
  },
  { name: "a test names a service command it expects", file: "shell/showMainWindow.test.ts", text: 'expect(commands).toEqual(["plugin:window|show"]);' },
  { name: "an index re-exports its folder's modules", file: "foundation/model/index.ts", text: '// The records.\nexport { createRequestDraft } from "./request";\nexport type { RequestDraft } from "./request";\nexport * from "./request";' },
  { name: "the runner sends through the requests area", file: "runner/startRun.ts", text: 'import { runRequestPipeline } from "../requests/send";' },
  { name: "the runner is one folder: its parts import each other", file: "runner/views/RunnerView.tsx", text: 'import { runCollection } from "../engine";' },
  { name: "the shell opens the runner through its index", file: "shell/layout/MainLayout.tsx", text: 'import { RunnerView } from "../../runner";' },
  { name: "the shell imports the runner's registration", file: "shell/Root.tsx", text: 'import "../runner/register";' },
  { name: "the shell imports git's registration", file: "shell/Root.tsx", text: 'import "../projects/git/register";' },
  { name: "the shell places the scan dialog through its index", file: "shell/activity/ActivityBar.tsx", text: 'import { ScanProjectDialog } from "../../scanner/dialog";' },
  { name: "the shell imports the route scan's registration", file: "shell/Root.tsx", text: 'import "../scanner/register";' },
  { name: "a message may name a native command in a longer text", file: "requests/payload/jsonOffThread.ts", text: 'throw "The host answered execute_request with a reply of unknown shape";' },
  { name: "a comment about /ipc/ is no use of it", file: "shell/App.tsx", text: "// the test host answers on /ipc/invoke\nexport {};" },
];

const invalid = [
  {
    name: "the foundation reaches git's actions, which it only starts through its port",
    file: "foundation/collections/collectionThunks.ts",
    text: 'import { refreshGitStatus } from "../../projects/git";',
    message: 'ui/foundation/collections/collectionThunks.ts: imports "../../projects/git" from ui/projects; ui/foundation may import ui/foundation, ui/assets',
  },
  {
    name: "the shell reaches inside git's folder for its slice",
    file: "shell/chrome/GitRemoteIndicator.tsx",
    text: 'import { gitReducer } from "../../projects/git/gitSlice";',
    message: 'ui/shell/chrome/GitRemoteIndicator.tsx: imports "../../projects/git/gitSlice", inside ui/projects/git; import the folder itself (its index.ts) and export what is needed there',
  },
  {
    name: "the projects area imports the requests area",
    file: "projects/exchange/ExportCollectionDialog.tsx",
    text: 'import { RequestEditor } from "../../requests/editor";',
    message: 'ui/projects/exchange/ExportCollectionDialog.tsx: imports "../../requests/editor" from ui/requests; ui/projects may import ui/foundation, ui/projects, ui/assets',
  },
  {
    name: "the shell reaches inside the exchange folder",
    file: "shell/activity/ActivityBar.tsx",
    text: 'import { formatRegistry } from "../../projects/exchange/formats";',
    message: 'ui/shell/activity/ActivityBar.tsx: imports "../../projects/exchange/formats", inside ui/projects/exchange; import the folder itself (its index.ts) and export what is needed there',
  },
  {
    name: "the foundation imports the requests area",
    file: "foundation/tree/CollectionTree.tsx",
    text: 'import { RequestEditor } from "../../requests/editor";',
    message: 'ui/foundation/tree/CollectionTree.tsx: imports "../../requests/editor" from ui/requests; ui/foundation may import ui/foundation, ui/assets',
  },
  {
    name: "the foundation imports the shell",
    file: "foundation/store/store.ts",
    text: 'import { App } from "../../shell/App";',
    message: 'ui/foundation/store/store.ts: imports "../../shell/App" from ui/shell; ui/foundation may import ui/foundation, ui/assets',
  },
  {
    name: "the requests area imports the shell, even lazily",
    file: "requests/editor/RequestEditor.tsx",
    text: 'const strip = () => import("../../shell/tabs/TabStrip");',
    message: 'ui/requests/editor/RequestEditor.tsx: imports "../../shell/tabs/TabStrip" from ui/shell; ui/requests may import ui/foundation, ui/scripting, ui/requests, ui/assets',
  },
  {
    name: "project folders import the request editor",
    file: "projects/workspace/drafts.ts",
    text: 'import { RequestEditor } from "../../requests/editor";',
    message: 'ui/projects/workspace/drafts.ts: imports "../../requests/editor" from ui/requests; ui/projects may import ui/foundation, ui/projects',
  },
  {
    name: "the shell reaches past the project layer's registration into its folder",
    file: "shell/Root.tsx",
    text: 'import "../projects/sync/watcher";',
    message: 'ui/shell/Root.tsx: imports "../projects/sync/watcher", inside ui/projects/sync; import the folder itself (its index.ts) and export what is needed there',
  },
  {
    name: "a deep import into another project folder",
    file: "projects/workspace/writer.ts",
    text: 'import { filenameFromName } from "../format/names";',
    message:
      'ui/projects/workspace/writer.ts: imports "../format/names", inside ui/projects/format; import the folder itself (its index.ts) and export what is needed there',
  },
  {
    name: "the requests area imports the runner, which stands above it",
    file: "requests/collectionSettingsView/CollectionSettingsView.tsx",
    text: 'import { openRunner } from "../../runner";',
    message: 'imports "../../runner" from ui/runner; ui/requests may import ui/foundation, ui/scripting, ui/requests, ui/assets',
  },
  {
    name: "the script sandbox imports the runner",
    file: "scripting/sandbox/sandbox.ts",
    text: 'import { runCollection } from "../../runner/engine";',
    message: 'imports "../../runner/engine" from ui/runner; ui/scripting may import ui/scripting',
  },
  {
    name: "the route scan imports the requests area",
    file: "scanner/remote/githubClient.ts",
    text: 'import { sendRequest } from "../../requests/send";',
    message: 'ui/scanner/remote/githubClient.ts: imports "../../requests/send" from ui/requests; ui/scanner may import ui/foundation, ui/scanner',
  },
  {
    name: "the foundation opens the scan dialog itself",
    file: "foundation/tree/CollectionsSidebar.tsx",
    text: 'import { openScanner } from "../../scanner/dialog";',
    message: 'imports "../../scanner/dialog" from ui/scanner; ui/foundation may import ui/foundation, ui/assets',
  },
  {
    name: "a deep import into the scan dialog",
    file: "shell/activity/ActivityBar.tsx",
    text: 'import { scannerReducer } from "../../scanner/dialog/scannerSlice";',
    message: 'imports "../../scanner/dialog/scannerSlice", inside ui/scanner/dialog',
  },
  {
    name: "a deep import into the runner",
    file: "shell/layout/MainLayout.tsx",
    text: 'import { runCollection } from "../../runner/engine";',
    message: 'imports "../../runner/engine", inside ui/runner',
  },
  {
    name: "a deep import into another foundation folder",
    file: "foundation/collections/collectionThunks.ts",
    text: 'import { updateTab } from "../store/tabsSlice";',
    message:
      'ui/foundation/collections/collectionThunks.ts: imports "../store/tabsSlice", inside ui/foundation/store; import the folder itself (its index.ts) and export what is needed there',
  },
  {
    name: "a deep re-export",
    file: "requests/payload/index.ts",
    text: 'export { invoke } from "../../foundation/host/core";',
    message: 'ui/requests/payload/index.ts: imports "../../foundation/host/core", inside ui/foundation/host',
  },
  {
    name: "a deep dynamic import",
    file: "requests/editor/RequestEditor.tsx",
    text: 'const load = () => import("../send/sendRequest");',
    message: 'ui/requests/editor/RequestEditor.tsx: imports "../send/sendRequest", inside ui/requests/send',
  },
  {
    name: "a deep import in a type position",
    file: "requests/send/nestedRequest.ts",
    text: 'type Store = typeof import("../../foundation/store/tabsSlice");',
    message: 'imports "../../foundation/store/tabsSlice", inside ui/foundation/store',
  },
  {
    name: "an augmentation of a module inside another folder",
    file: "requests/cookies/cookiesSlice.ts",
    text: 'declare module "../../foundation/store/tabsSlice" { interface TabsState { extra: string } }',
    message: 'imports "../../foundation/store/tabsSlice", inside ui/foundation/store',
  },
  {
    name: "a view imports a test helper",
    file: "requests/editor/RequestBar.tsx",
    text: 'import { render } from "../../foundation/kit/testing";',
    message: 'ui/requests/editor/RequestBar.tsx: imports "../../foundation/kit/testing", a test helper (renders views in a test); only *.test.ts(x) files may import it',
  },
  {
    name: "a view reaches the bridge",
    file: "shell/showMainWindow.ts",
    text: "window.__KORVANE_BRIDGE__?.invoke('x');",
    message: "ui/shell/showMainWindow.ts: names __KORVANE_BRIDGE__; only ui/foundation/host reaches the bridge",
  },
  {
    name: "a test stands its own bridge in",
    file: "shell/showMainWindow.test.ts",
    text: "window.__KORVANE_BRIDGE__ = { invoke, listen };",
    message: "ui/shell/showMainWindow.test.ts: names __KORVANE_BRIDGE__; only ui/foundation/host reaches the bridge (tests use ui/foundation/host/testing.ts)",
  },
  {
    name: "a view calls the test transport itself",
    file: "requests/send/sendRequest.ts",
    text: "await fetch(`${location.origin}/ipc/invoke`, { method: 'POST' });",
    message: 'ui/requests/send/sendRequest.ts: names "/ipc/invoke"; only ui/foundation/host reaches the bridge',
  },
  {
    name: "a module calls a service command past its typed client",
    file: "requests/editor/pickFiles.ts",
    text: 'import { invoke } from "../../foundation/host";\ninvoke("plugin:dialog|open", {});',
    message: 'ui/requests/editor/pickFiles.ts: names the host command "plugin:dialog|open"; call it through its typed client in ui/foundation/host',
  },
  {
    name: "a module calls a native command past its typed client",
    file: "requests/payload/executeRequest.ts",
    text: 'import { invoke } from "../../foundation/host";\ninvoke("execute_request", { payload });',
    message: 'ui/requests/payload/executeRequest.ts: names the host command "execute_request"; call it through its typed client in ui/foundation/host',
  },
  {
    name: "an index that does more than re-export",
    file: "foundation/store/index.ts",
    text: 'export { tabsReducer } from "./tabsSlice";\nexport const appStore = createStore();',
    message: "ui/foundation/store/index.ts: holds `export const appStore = createStore();`; an index only re-exports",
  },
  {
    name: "a new area must join the rules table first",
    file: "reports/summary.ts",
    text: 'import { newId } from "../foundation/model";',
    message: "ui/reports/summary.ts: ui/reports is not in the rules table of scripts/check-imports.mjs",
  },
  {
    name: "an import that names no file",
    file: "foundation/store/store.ts",
    text: 'import { gone } from "../neighbours";',
    message: 'ui/foundation/store/store.ts: imports "../neighbours", which names no file of ui/',
  },
];

function check(file, text, others = {}) {
  return checkImports(new Map([...Object.entries(tree), ...Object.entries(others), [file, text]]));
}

// Each case is a few files whose imports between packages may close a ring.
const ringTree = {
  "foundation/model/index.ts": "",
  "foundation/store/index.ts": 'export { newId } from "./ids";',
  "foundation/store/ids.ts": 'import { RequestDraft } from "../model";',
  "foundation/collections/index.ts": 'export { fetchCollections } from "./collectionThunks";',
  "foundation/projectSync/index.ts": 'export { openProject } from "./openProject";',
  "foundation/workspaces/index.ts": 'export { switchWorkspace } from "./workspaceThunks";',
  "foundation/collections/collectionThunks.ts": "",
  "foundation/projectSync/openProject.ts": "",
  "foundation/workspaces/workspaceThunks.ts": "",
};

const rings = [
  {
    name: "packages stacked one above another",
    files: { "foundation/collections/collectionThunks.ts": 'import { newId } from "../store";', "foundation/projectSync/openProject.ts": 'import { fetchCollections } from "../collections";' },
    problems: [],
  },
  {
    name: "a package naming only the types of one above it",
    files: { "foundation/store/rootState.ts": 'import type { CollectionsState } from "../collections";\nexport type { SyncState } from "../projectSync";', "foundation/collections/collectionThunks.ts": 'import { newId } from "../store";' },
    problems: [],
  },
  {
    name: "a test reaching back up",
    files: { "foundation/store/store.test.ts": 'import { fetchCollections } from "../collections";', "foundation/collections/collectionThunks.ts": 'import { newId } from "../store";' },
    problems: [],
  },
  {
    name: "a ring the rules table names",
    named: [{ packages: ["foundation/collections", "foundation/projectSync", "foundation/workspaces"], why: "stands for a case" }],
    files: {
      "foundation/collections/collectionThunks.ts": 'import { openProject } from "../projectSync";',
      "foundation/projectSync/openProject.ts": 'import { switchWorkspace } from "../workspaces";',
      "foundation/workspaces/workspaceThunks.ts": 'import { fetchCollections } from "../collections";',
    },
    problems: [],
  },
  {
    name: "two packages importing each other",
    files: { "foundation/store/ids.ts": 'import { fetchCollections } from "../collections";', "foundation/collections/collectionThunks.ts": 'import { newId } from "../store";' },
    problems: [
      'packages ui/foundation/collections, ui/foundation/store import each other (ui/foundation/collections/collectionThunks.ts imports "../store"; ui/foundation/store/ids.ts imports "../collections"); a package may not import one that imports it back: move what both need below them',
    ],
  },
  {
    name: "a ring of three, one edge a lazy import",
    files: {
      "foundation/store/ids.ts": 'import { fetchCollections } from "../collections";',
      "foundation/collections/collectionThunks.ts": 'const load = () => import("../projectSync");',
      "foundation/projectSync/openProject.ts": 'import { newId } from "../store";',
    },
    problems: [
      'packages ui/foundation/collections, ui/foundation/projectSync, ui/foundation/store import each other (ui/foundation/collections/collectionThunks.ts imports "../projectSync"; ui/foundation/projectSync/openProject.ts imports "../store"; ui/foundation/store/ids.ts imports "../collections"); a package may not import one that imports it back: move what both need below them',
    ],
  },
  {
    name: "a named ring that takes in another package",
    named: [{ packages: ["foundation/collections", "foundation/projectSync", "foundation/workspaces"], why: "stands for a case" }],
    files: {
      "foundation/collections/collectionThunks.ts": 'import { openProject } from "../projectSync";',
      "foundation/projectSync/openProject.ts": 'import { switchWorkspace } from "../workspaces";',
      "foundation/workspaces/workspaceThunks.ts": 'import { fetchCollections } from "../collections";\nimport { newId } from "../store";',
      "foundation/store/ids.ts": 'import { openProject } from "../projectSync";',
    },
    problems: [
      'packages ui/foundation/collections, ui/foundation/projectSync, ui/foundation/store, ui/foundation/workspaces import each other (ui/foundation/collections/collectionThunks.ts imports "../projectSync"; ui/foundation/projectSync/openProject.ts imports "../workspaces"; ui/foundation/store/ids.ts imports "../projectSync"; ui/foundation/workspaces/workspaceThunks.ts imports "../collections"; ui/foundation/workspaces/workspaceThunks.ts imports "../store"); a package may not import one that imports it back: move what both need below them',
    ],
  },
];

describe("the import-boundary check", () => {
  it.each(valid)("allows: $name", ({ file, text }) => {
    expect(check(file, text)).toEqual([]);
  });

  it.each(invalid)("refuses: $name", ({ file, text, message }) => {
    const problems = check(file, text);
    expect(problems).toHaveLength(1);
    expect(problems[0]).toContain(message);
  });

  it.each(rings)("rings of packages: $name", ({ files, problems, named = [] }) => {
    // The page itself has no ring left; a case that needs the table sets its own entry.
    const kept = RULES.rings.splice(0, RULES.rings.length, ...named);
    try {
      expect(checkImports(new Map([...Object.entries(ringTree), ...Object.entries(files)]))).toEqual(problems);
    } finally {
      RULES.rings.splice(0, RULES.rings.length, ...kept);
    }
  });

  // One pass over the whole page: parsing every file takes a few seconds.
  it("passes on the page as it is, and fails on one wrong edge added to it", { timeout: 60_000 }, () => {
    const ui = readTree(fileURLToPath(new URL("../ui", import.meta.url)));
    ui.set("foundation/tree/wrongEdge.ts", 'import { TabStrip } from "../../shell/tabs/TabStrip";\nexport { TabStrip };\n');
    expect(checkImports(ui)).toEqual([
      'ui/foundation/tree/wrongEdge.ts: imports "../../shell/tabs/TabStrip" from ui/shell; ui/foundation may import ui/foundation, ui/assets',
    ]);
  });
});
