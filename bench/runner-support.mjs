// What the runner benchmarks share: a seeded collection and one run of it in the runner tab.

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
