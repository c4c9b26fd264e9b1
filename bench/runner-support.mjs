// What the runner benchmarks share: the instant loopback server, the collections
// (seeded into a host's database and written as Postman v2.1 for newman), a run
// of newman, one run in the runner tab, and the lines that compare the two.
import { execFile } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { median } from "./support.mjs";

export const SAVED = 100;
export const ITERATIONS = 10;
export const REQUESTS = SAVED * ITERATIONS;
const NEWMAN = fileURLToPath(new URL("../node_modules/.bin/newman", import.meta.url));
const TESTS = 'pm.test("status", () => pm.response.to.have.status(200));\npm.test("ok", () => pm.expect(pm.response.json().ok).to.be.true);';
// ownGoalMs: what the runner may add to the bare host calls in chromium, per request.
export const VARIANTS = [
  { id: "plain", label: "without scripts", tests: "", goalRatio: 3, goalMs: 3, ownGoalMs: 1 },
  { id: "tested", label: "with two tests", tests: TESTS, goalRatio: 3, goalMs: null, ownGoalMs: 2 },
];

/** The instant server: every request answered 200 with `{"ok":true}` once its body is read; `onAnswer(request)` hears each answer sent. */
export function instantServer(onAnswer = () => {}) {
  return createServer((request, response) => {
    request.resume();
    request.on("end", () => {
      response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true}');
      onAnswer(request);
    });
  });
}

export const urlOf = (origin, variant, index) => `${origin}/${variant.id}/${index}`;
const urlsOf = (origin, variant) => Array.from({ length: SAVED }, (_, index) => urlOf(origin, variant, index));

/** The same requests as a Postman v2.1 collection, the tests as each item's test event. */
function postmanCollection(origin, variant) {
  return {
    info: { name: `Bench ${variant.id}`, schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    item: urlsOf(origin, variant).map((url, index) => ({
      name: `r${index}`,
      request: { method: "GET", header: [], url },
      ...(variant.tests ? { event: [{ listen: "test", script: { type: "text/javascript", exec: variant.tests.split("\n") } }] } : {}),
    })),
  };
}

/** Seeds the variant's collection into the host's database and writes it for newman into `scratch`. */
export function seedVariant(host, scratch, origin, variant) {
  seedCollection(host, { id: variant.id, name: `Bench ${variant.id}`, urls: urlsOf(origin, variant), tests: variant.tests });
  writeFileSync(join(scratch, `${variant.id}.postman_collection.json`), JSON.stringify(postmanCollection(origin, variant)));
}

/**
 * `newman run -n ITERATIONS` of the collection `seedVariant` wrote into
 * `scratch`; its own timings of the run, start to end (process start-up excluded).
 */
export async function runNewman(scratch, variant) {
  const exported = join(scratch, `${variant.id}.newman.json`);
  // Not a synchronous call: this process's event loop answers newman's requests.
  await promisify(execFile)(NEWMAN, ["run", join(scratch, `${variant.id}.postman_collection.json`), "-n", String(ITERATIONS), "--reporters", "json", "--reporter-json-export", exported]);
  const { run } = JSON.parse(readFileSync(exported, "utf8"));
  if (run.stats.requests.total !== REQUESTS || run.failures.length > 0) throw new Error(`newman ran ${run.stats.requests.total} requests with ${run.failures.length} failures`);
  return run.timings.completed - run.timings.started;
}

const range = (values) => `${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)}`;

/** The comparison line of a variant from its rounds' ms per request, korvane's and newman's in turn. */
export function comparisonLine(variant, korvane, newman) {
  const ratio = median(newman) / median(korvane);
  const ratios = korvane.map((ms, index) => newman[index] / ms);
  const goal = `goal ≥ ${variant.goalRatio}×${variant.goalMs ? ` and < ${variant.goalMs} ms per request` : ""}`;
  const met = ratio >= variant.goalRatio && (variant.goalMs === null || median(korvane) < variant.goalMs) ? "met" : "not met";
  return (
    `  ${variant.label}: korvane ${median(korvane).toFixed(2)} ms/request (${range(korvane)}), newman ${median(newman).toFixed(2)} ms/request (${range(newman)}); ` +
    `korvane is ${ratio.toFixed(2)}× faster (rounds ${range(ratios)}); ${goal}: ${met}`
  );
}

const sql = (text) => `'${text.replaceAll("'", "''")}'`;

/** Seeds a collection `id` named `name` holding one GET request per URL, each with the given test script. */
export function seedCollection(host, { id, name, urls, tests = "" }) {
  const scripts = JSON.stringify({ preRequest: "", postResponse: "", tests });
  const rows = urls.map(
    (url, index) =>
      `(${sql(`${id}-${index}`)}, ${sql(id)}, ${sql(`r${index}`)}, 'GET', ${sql(url)}, '[]', '[]', 'none', '', 'none', '{"type":"none"}', ${sql(scripts)}, '[]', 0, ${index}, 1, 1)`,
  );
  host.sqlite(
    `INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES (${sql(id)}, 'default-workspace', NULL, ${sql(name)}, 1000, 1, 1);` +
      "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
      `${rows.join(",")};`,
  );
}

/** Opens the runner on a collection of the sidebar with that many iterations. */
export async function openRunner(page, name, iterations) {
  await page.locator("[data-folder-name]", { hasText: name }).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Run", exact: true }).click();
  await page.locator("[data-runner-title]", { hasText: name }).waitFor();
  await page.getByLabel("Iterations").fill(String(iterations));
  await page.locator("[data-runner-settings]").waitFor();
}

/** Presses Run and waits, in the page, for the completed phase; gives the milliseconds between and the number of results. */
export function runToCompletion(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const view = document.querySelector("[data-runner-view]");
        const started = performance.now();
        const observer = new MutationObserver(() => {
          if (view.getAttribute("data-runner-phase") !== "completed") return;
          observer.disconnect();
          const results = Number(/\((\d+)\)/.exec(document.querySelector('[aria-label="Runner page"]').textContent)?.[1] ?? 0);
          resolve({ ms: performance.now() - started, results });
        });
        observer.observe(view, { attributes: true });
        document.querySelector("[data-settings-run]").click();
      }),
  );
}
