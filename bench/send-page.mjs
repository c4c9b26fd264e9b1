// The page half of bench/send.mjs: the shipped page in Debian's chromium
// against `korvane --serve`, sending a saved request by its Send button.
import { launchBrowser } from "../e2e/support/browser.mjs";
import { openBootedPage } from "../e2e/support/page.mjs";
import { median } from "./support.mjs";

const STAGE_SENDS = 51;

const quote = (text) => `'${text.replaceAll("'", "''")}'`;

/** The saved request of the benchmark: folder header, variable and bearer auth inherited, one parameter. */
function seed(host, origin) {
  const row = (key, value) => ({ id: key, key, value, enabled: true });
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at, headers_json, variables_json, auth_type, auth_json) VALUES " +
      `('col', 'default-workspace', NULL, 'API', 0, 1, 1, ${quote(JSON.stringify([row("X-Team", "platform")]))}, ` +
      `${quote(JSON.stringify([row("base", origin)]))}, 'bearer', ${quote(JSON.stringify({ type: "bearer", bearer: { token: "t0ken" } }))});` +
      "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
      `('bench-request', 'col', 'List items', 'GET', '{{base}}/items', ${quote(JSON.stringify([row("Accept", "application/json")]))}, ` +
      `${quote(JSON.stringify([row("page", "1")]))}, 'none', '', 'inherit', '{"type":"inherit"}', '{}', '[]', 0, 0, 1, 1);`,
  );
}

/** The Timing view's rows as label → milliseconds (the view rounds to whole milliseconds). */
async function timingFigures(page) {
  const text = await page.locator('[data-response-view="timeline"]').innerText();
  const figures = {};
  const lines = text.split("\n").map((line) => line.trim()).filter(Boolean);
  for (let index = 0; index + 1 < lines.length; index += 1) {
    const match = /^(\d+) ms$/.exec(lines[index + 1]);
    if (match) figures[lines[index]] = Number(match[1]);
  }
  return figures;
}

// In the page: clicks Send `count` times, each once the previous answer is on screen.
// The response view stays mounted across sends, so the sign of an answer is the
// Send button coming back after it was disabled, with a status line shown.
async function clickSends(page, count) {
  await page.evaluate(async (times) => {
    const send = () => document.querySelector("[data-request-editor] [data-send]");
    for (let index = 0; index < times; index += 1) {
      await new Promise((resolve) => {
        let sending = false;
        const observer = new MutationObserver(() => {
          if (send().disabled) sending = true;
          else if (sending && document.querySelector("[data-status-line]")) {
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["disabled"] });
        send().click();
      });
    }
  }, count);
}

// In the page: the same exchange as `execute_request` over the test transport, `count` times one after another.
async function directCalls(page, host, payload, count) {
  return page.evaluate(
    async ({ times, token, body }) => {
      const totals = [];
      for (let index = 0; index < times; index += 1) {
        const reply = await fetch("/ipc/invoke", { method: "POST", headers: { "Content-Type": "application/json", "X-Korvane-Token": token }, body });
        const answer = await reply.json();
        if (!answer.ok || answer.value.status !== 200) throw new Error(`execute_request answered ${JSON.stringify(answer).slice(0, 200)}`);
        totals.push(answer.value.timing.total_ms);
      }
      return totals;
    },
    { times: count, token: host.token, body: JSON.stringify({ cmd: "execute_request", args: { payload }, window: "main" }) },
  );
}

/** Main-thread time (tasks of every kind: script, style, layout, paint) and wall time of `work`, in ms. */
async function busy(cdp, work) {
  const read = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((metric) => metric.name === "TaskDuration").value * 1000;
  };
  const before = await read();
  const started = performance.now();
  const result = await work();
  const wall = performance.now() - started;
  return { task: (await read()) - before, wall, result };
}

/**
 * Boots the page, sends the saved request `sends` times by its Send button
 * (Timing view shown), and makes as many direct `execute_request` calls from the page.
 */
export async function measurePage({ host, origin, payload, sends }) {
  const browser = await launchBrowser();
  try {
    // A first visit creates the database; the request goes in before the real visit.
    await (await openBootedPage(browser.context, host)).close();
    seed(host, origin);
    const page = await openBootedPage(browser.context, host);
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send("Performance.enable");

    const folder = page.locator('[data-tree-row="folder:col"]');
    const chevron = folder.getByRole("button", { name: "Expand folder" });
    if (await chevron.count()) await chevron.click();
    await page.locator("[data-request-row]", { hasText: "List items" }).click();
    const editor = page.locator("[data-request-editor]");
    await editor.waitFor();

    // The first send, clicked as soon as the editor shows.
    await editor.locator("[data-send]").click();
    await page.locator("[data-status-line] [data-status]", { hasText: "200 OK" }).waitFor();
    await page.getByRole("tab", { name: "Timing", exact: true }).click();
    const first = await timingFigures(page);

    const warm = Math.min(50, Math.max(0, sends - 2));
    await clickSends(page, warm);
    await directCalls(page, host, payload, warm);
    const pipeline = await busy(cdp, () => clickSends(page, sends - 1 - warm));
    const last = await timingFigures(page);
    // The Timing view after each of a few more sends: one send's whole milliseconds say little on a busy machine.
    const warmStages = [];
    for (let index = 0; index < STAGE_SENDS; index += 1) {
      await clickSends(page, 1);
      warmStages.push(await timingFigures(page));
    }
    const direct = await busy(cdp, () => directCalls(page, host, payload, sends));
    const sent = Number(host.sqlite("SELECT count(*) AS n FROM history WHERE request_id = 'bench-request'")[0].n);
    const counted = sends - 1 - warm;
    return {
      first,
      last,
      warm: { Http: median(warmStages.map((row) => row.Http)), Total: median(warmStages.map((row) => row.Total)) },
      sent,
      errors,
      pipeline: { wall: pipeline.wall / counted, task: pipeline.task / counted },
      direct: { wall: direct.wall / sends, task: direct.task / sends, total: median(direct.result) },
    };
  } finally {
    await browser.close();
  }
}

