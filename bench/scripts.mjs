// What scripts add to a send: 1,000 sequential sends from the page in chromium,
// through the real host, of a saved request whose post-response script holds
// two tests, beside the same request without scripts. Each scripted send runs
// its script in a fresh worker (a spare started ahead; more while sends come
// faster than a worker starts). With a pause, the
// page waits that long after each send, as a user between sends does, and
// only the sends themselves are timed.
// Run from the repository root after building the host:
//   node bench/scripts.mjs [sends] [rounds] [pause ms]      (KORVANE_BINARY picks another host)
import { createServer } from "node:http";
import { launchBrowser } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { bootPage, openBootedPage } from "../e2e/support/page.mjs";
import { median } from "./support.mjs";

const SENDS = Number(process.argv[2] ?? 1000);
const ROUNDS = Number(process.argv[3] ?? 3);
const PAUSE_MS = Number(process.argv[4] ?? 0);
const GOAL_MS = 2;
const TESTS = 'pm.test("status", () => pm.response.to.have.status(200));\npm.test("ok", () => pm.expect(pm.response.json().ok).to.be.true);';

const server = createServer((request, response) => {
  request.resume();
  request.on("end", () => response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true}'));
});
const origin = await listenOnLoopback(server);
const host = await startServeHost();
const browser = await launchBrowser();
const sql = (text) => `'${text.replaceAll("'", "''")}'`;
try {
  await (await openBootedPage(browser.context, host)).close();
  const insert = (id, postResponse) =>
    "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
    `(${sql(id)}, 'bench', ${sql(id)}, 'GET', ${sql(`${origin}/${id}`)}, '[]', '[]', 'none', '', 'none', '{"type":"none"}', ${sql(JSON.stringify({ preRequest: "", postResponse, tests: "" }))}, '[]', 0, 1000, 1, 1);`;
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('bench', 'default-workspace', NULL, 'Bench', 1000, 1, 1);" +
      insert("plain", "") +
      insert("scripted", TESTS),
  );
  const page = await browser.context.newPage();
  await bootPage(page, host);
  const folder = page.locator('[data-tree-row="folder:bench"]');
  await folder.getByRole("button", { name: "Expand folder" }).click();

  // Sends `count` times from the open tab; each send ends when its Send button is enabled again.
  async function sends(name, count) {
    await page.locator("[data-request-row]", { hasText: name }).first().click();
    await page.waitForFunction((wanted) => document.querySelector('[data-request-editor] input[aria-label="URL"]')?.value.endsWith(`/${wanted}`), name);
    return page.evaluate(async ({ count, pause }) => {
      const button = [...document.querySelectorAll("[data-request-editor] button")].find((candidate) => candidate.textContent?.trim() === "Send");
      const until = (predicate) =>
        new Promise((resolve) => {
          if (predicate()) return resolve(undefined);
          const observer = new MutationObserver(() => {
            if (predicate()) {
              observer.disconnect();
              resolve(undefined);
            }
          });
          observer.observe(button, { attributes: true });
        });
      let total = 0;
      for (let i = 0; i < count; i += 1) {
        const started = performance.now();
        button.click();
        await until(() => button.disabled);
        await until(() => !button.disabled);
        total += performance.now() - started;
        if (pause > 0) await new Promise((resolve) => setTimeout(resolve, pause));
      }
      return total;
    }, { count, pause: PAUSE_MS });
  }

  await sends("plain", 50);
  await sends("scripted", 50);
  const runs = { plain: [], scripted: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    runs.plain.push(await sends("plain", SENDS));
    runs.scripted.push(await sends("scripted", SENDS));
  }
  const plain = median(runs.plain) / SENDS;
  const scripted = median(runs.scripted) / SENDS;
  const added = scripted - plain;
  const ms = (value) => `${value.toFixed(3)} ms`;
  console.log(`${SENDS} sends from the page${PAUSE_MS > 0 ? `, ${PAUSE_MS} ms apart` : " back to back"}, median of ${ROUNDS} rounds, per send (wall):`);
  console.log(`  without scripts:                     ${ms(plain)}`);
  console.log(`  with a two-test post-response script: ${ms(scripted)}   ratio ${(scripted / plain).toFixed(2)}`);
  console.log(`scripts add per send: ${ms(added)}`);
  console.log(`goal (< ${GOAL_MS} ms added per send): ${added < GOAL_MS ? "met" : "NOT met"}`);
} finally {
  await browser.close();
  await host.stop();
  await new Promise((resolve) => server.close(resolve));
}
