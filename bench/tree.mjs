// Times the collections view in Debian's chromium against `korvane --serve`:
// its first render, the expansion of a large folder and the latency of a
// keystroke in the search field, over a large workspace beside a small one.
// Each figure runs from the user's input (a click, a key or the release of a
// drag) to the first frame painted with the new rows.
// Run from the repository root after `npm run build` and building the host:
//   node bench/tree.mjs [runs]        (KORVANE_BINARY picks another host)
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { bootPage } from "../e2e/support/page.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const GOALS = { render: 100, expand: 50, keystroke: 16, reorder: 100 };
// Above this many requests the view shows the flat list in place of the tree.
const TREE_REQUEST_LIMIT = 200;
// "Request 1" and "Request 12" in turn: every key changes the rows shown, in each workspace.
const KEYS = Array.from({ length: 20 }, (_, index) => (index % 2 === 0 ? "2" : "\b"));

// large: one collection of 2,000 folders holding 20,000 requests, 2,000 of them in "Folder 0".
// small: the baseline, one collection of 10 folders holding 100 requests.
// tree: the most the tree itself shows, 2,000 folders and 200 requests; beyond
//   200 requests the view switches to the flat list, so a folder of 2,000
//   requests never expands in the tree; its 2,000 child folders do.
const WORKSPACES = {
  large: { folders: 2000, requests: 20000, inFirst: 2000 },
  small: { folders: 10, requests: 100, inFirst: 10 },
  tree: { folders: 2000, requests: TREE_REQUEST_LIMIT, inFirst: TREE_REQUEST_LIMIT },
};

const browser = await launchChromium();
const hosts = {};
try {
  for (const [name, shape] of Object.entries(WORKSPACES)) {
    hosts[name] = await startServeHost();
    await withPage(hosts[name], async () => {}); // the first visit creates the database
    seed(hosts[name], shape);
  }

  const runs = { large: [], small: [], tree: [] };
  for (let run = 0; run < RUNS; run++) {
    for (const name of Object.keys(WORKSPACES)) {
      // A drop stores 1000, 2000, 3000…; putting the seeded numbers back makes
      // every run's drop give every sibling a new value, not just the moved few.
      hosts[name].sqlite("UPDATE collections SET sort_order = CAST(substr(id, 3) AS INTEGER) WHERE parent_id = 'c-big'");
      runs[name].push(await withPage(hosts[name], (page) => measure(page, name)));
    }
  }

  const pick = (name, key) => median(runs[name].map((run) => run[key]).filter((value) => value !== undefined));
  const line = (label, value, base, goal) =>
    console.log(
      `  ${label.padEnd(44)} ${fmtMs(value)}   baseline ${fmtMs(base)}   ratio ${(value / base).toFixed(2).padStart(6)}   goal < ${goal} ms: ${value < goal ? "met" : "MISSED"}`,
    );
  console.log(`collections view, median of ${RUNS} runs (click or key -> next painted frame with the new rows)`);
  console.log(`  baseline: ${WORKSPACES.small.requests} requests in ${WORKSPACES.small.folders} folders (tree)`);
  line("first render, 20,000 requests (flat list)", pick("large", "render"), pick("small", "render"), GOALS.render);
  line("first render, 2,000 folders + 200 requests", pick("tree", "render"), pick("small", "render"), GOALS.render);
  line("expand a folder of 2,000 folders (tree)", pick("tree", "expandCollection"), pick("small", "expandCollection"), GOALS.expand);
  line("expand a folder of 200 requests (tree)", pick("tree", "expandFolder"), pick("small", "expandFolder"), GOALS.expand);
  line("reorder among 2,000 sibling folders (drop)", pick("tree", "reorder"), pick("small", "reorder"), GOALS.reorder);
  line("search keystroke, 20,000 requests", pick("large", "keystroke"), pick("small", "keystroke"), GOALS.keystroke);
  line("search keystroke, 2,000 folders + 200 requests", pick("tree", "keystroke"), pick("small", "keystroke"), GOALS.keystroke);
  console.log(`  key -> next painted frame, whatever it shows (the floor of the keystroke figures): ${fmtMs(pick("large", "floor"))}   baseline ${fmtMs(pick("small", "floor"))}`);
  console.log(`  search keystroke, worst of ${KEYS.length} keys x ${RUNS} runs, 20,000 requests: ${fmtMs(Math.max(...runs.large.map((run) => run.keystrokeMax)))}`);
} finally {
  await browser.close();
  for (const host of Object.values(hosts)) await host.stop();
}

async function withPage(host, body) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await bootPage(page, host, { timeout: 60_000 });
    await page.locator("[data-collection-tree]").waitFor({ timeout: 60_000 });
    await page.addScriptTag({ content: `(${installProbe.toString()})()` });
    return await body(page);
  } finally {
    await context.close();
  }
}

/** In the page: after an input, waits for the frame in which `changed()` first holds, and gives the time to just after its paint. */
function installProbe() {
  // A message posted from a frame's animation callback arrives once that frame is painted.
  const afterThisFrame = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  });
  window.__treeProbe = {
    arm(changed, trigger) {
      let started = 0;
      const done = new Promise((resolve, reject) => {
        const deadline = Date.now() + 30_000;
        const poll = () => {
          if (started && changed()) return void afterThisFrame().then((at) => resolve(at - started));
          if (Date.now() > deadline) return void reject(new Error("the view never changed"));
          requestAnimationFrame(poll);
        };
        trigger((at) => {
          started = at;
        });
        requestAnimationFrame(poll);
      });
      window.__treeProbeDone = done;
    },
    signature() {
      const rows = Array.from(document.querySelectorAll("[data-request-search-item], [data-tree-row]"), (row) => row.getAttribute("data-request-search-item") ?? row.getAttribute("data-tree-row"));
      return `${rows.length}:${rows.slice(0, 40).join(",")}`;
    },
  };
}

/** Arms the probe to start at the next event of `type` on `selector`, until the row signature differs from now (or `until` holds). */
async function armed(page, selector, type, until) {
  await page.evaluate(
    ([selector, type, until]) => {
      const before = window.__treeProbe.signature();
      const changed = until ? () => document.querySelector(until) !== null : () => window.__treeProbe.signature() !== before;
      window.__treeProbe.arm(changed, (start) => {
        document.addEventListener(type, (event) => event.target.closest?.(selector) && start(performance.now()), { capture: true, once: true });
      });
    },
    [selector, type, until],
  );
}
function settle(page) {
  return page.evaluate(() => window.__treeProbeDone);
}

async function measure(page, name) {
  const result = {};
  const bar = page.getByRole("navigation", { name: "Activity bar" });
  // First render: the collections view mounted afresh over the loaded store.
  await bar.getByRole("button", { name: "History", exact: true }).click();
  await page.locator("[data-collection-tree]").waitFor({ state: "detached" });
  await armed(page, '[aria-label="Collections"]', "click", "[data-request-search-item], [data-tree-row]");
  await bar.getByRole("button", { name: "Collections", exact: true }).click();
  result.render = await settle(page);

  if (name !== "large") {
    await armed(page, '[data-tree-row="folder:c-big"] [aria-label="Expand folder"]', "click", '[data-tree-row="folder:f-0"]');
    await page.locator('[data-tree-row="folder:c-big"]').getByRole("button", { name: "Expand folder" }).click();
    result.expandCollection = await settle(page);
    result.reorder = await reorder(page);
    await armed(page, '[data-tree-row="folder:f-0"] [aria-label="Expand folder"]', "click", '[data-tree-row="request:r-0"]');
    await page.locator('[data-tree-row="folder:f-0"]').getByRole("button", { name: "Expand folder" }).click();
    result.expandFolder = await settle(page);
  }

  await page.getByRole("button", { name: "Search requests" }).first().click();
  const field = page.getByPlaceholder("Search… or method:QUERY");
  await field.fill("Request 1");
  await page.locator("[data-request-search-item]").first().waitFor();
  const times = [];
  for (const key of KEYS) {
    await armed(page, "input", "keydown");
    await field.press(key === "\b" ? "Backspace" : key);
    times.push(await settle(page));
  }
  result.keystroke = median(times);
  result.keystrokeMax = Math.max(...times);
  // The floor: a key to the first frame painted after it, whatever that frame shows.
  const floor = [];
  for (const key of KEYS) {
    await armed(page, "input", "keydown", "body");
    await field.press(key === "\b" ? "Backspace" : key);
    floor.push(await settle(page));
  }
  result.floor = median(floor);
  return result;
}

/**
 * Drags one of the collection's first folders onto the row edge of another
 * (which puts it just before that one, renumbering all its siblings) and
 * times the release to the frame that shows the new order. The folder placed
 * later is the one moved, so every drop changes the order.
 */
async function reorder(page) {
  const row = (id) => page.locator(`[data-tree-row="folder:${id}"]`);
  const ids = await page.locator("[data-tree-row]").evaluateAll((rows) => rows.map((found) => found.getAttribute("data-tree-row")));
  const [moved, target] = ids.indexOf("folder:f-5") < ids.indexOf("folder:f-1") ? ["f-1", "f-5"] : ["f-5", "f-1"];
  await page.evaluate(
    ([moved, target]) => {
      const order = () => Array.from(document.querySelectorAll("[data-tree-row]"), (found) => found.getAttribute("data-tree-row"));
      window.__treeProbe.arm(
        () => order().indexOf(`folder:${moved}`) === order().indexOf(`folder:${target}`) - 1,
        (start) => document.addEventListener("pointerup", () => start(performance.now()), { capture: true, once: true }),
      );
    },
    [moved, target],
  );
  await row(moved).hover();
  const grip = await center(row(moved).getByRole("button", { name: "Drag to move" }));
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  await page.mouse.move(grip.x + 4, grip.y + 12, { steps: 4 });
  // The drop targets are there once the drag's hint shows.
  await page.getByText(/^Drop on a folder name/).waitFor();
  // The target's chevron lies on its row but outside its name, where a drop
  // reorders; its place is read again once the pointer is there, in case the
  // rows moved under it.
  const edge = () => center(row(target).getByRole("button", { name: /(Expand|Collapse) folder/ }));
  const first = await edge();
  await page.mouse.move(first.x, first.y, { steps: 8 });
  const last = await edge();
  await page.mouse.move(last.x, last.y, { steps: 2 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.mouse.up();
  return settle(page);
}

async function center(locator) {
  const box = await locator.boundingBox();
  if (!box) throw new Error(`no box for ${locator}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

function seed(host, { folders, requests, inFirst }) {
  const spread = folders - 1;
  host.sqlite(`
BEGIN;
INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('c-big', 'default-workspace', NULL, 'Big', 0, 1, 1);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${folders - 1})
INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at)
SELECT 'f-' || i, 'default-workspace', 'c-big', 'Folder ' || i, i, 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${requests - 1})
INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, is_favorite, sort_order, created_at, updated_at)
SELECT 'r-' || i, CASE WHEN i < ${inFirst} OR ${spread} = 0 THEN 'f-0' ELSE 'f-' || (1 + (i % ${Math.max(spread, 1)})) END, 'Request ' || i,
  CASE i % 4 WHEN 0 THEN 'GET' WHEN 1 THEN 'POST' WHEN 2 THEN 'PUT' ELSE 'DELETE' END,
  'http://127.0.0.1:9/api/items/' || i, '[{"id":"h1","key":"Accept","value":"application/json","enabled":true}]',
  '[]', 'none', '', 'none', '{"type":"none"}', 0, i, 1, 1 FROM n;
COMMIT;
`);
  const [{ count }] = host.sqlite("SELECT COUNT(*) AS count FROM requests");
  if (count !== requests) throw new Error(`seeded ${count} requests, not ${requests}`);
}

function fmtMs(ms) {
  return `${ms.toFixed(1).padStart(7)} ms`;
}
