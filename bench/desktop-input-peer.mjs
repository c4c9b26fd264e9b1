// The chromium side of bench/desktop-input.py: Debian's chromium, in a window
// on the display DISPLAY names (not headless, so keys arrive through the X
// server exactly as in the desktop window), showing the page of a fresh
// `korvane --serve`. Prints one JSON line once the page is booted and its URL
// field has the focus: {"ready":true,"box":{x,y,width,height},"viewport":{…}}
// (the field in CSS pixels of the viewport). Then answers lines on stdin:
// "value" prints {"value": the URL field's text}, "metrics" prints
// {"metrics": {TaskDuration, ScriptDuration, LayoutDuration, RecalcStyleDuration}}
// (the renderer main thread's busy seconds so far, from CDP), "quit" closes everything.
//   node bench/desktop-input-peer.mjs [--headless [--code-editor]]
// With --headless it only prints the field's box (the desktop window has the
// same size and layout) and quits; with --code-editor also the boxes of the
// "Body" section tab, the body type selector and, once a raw text body is
// chosen, its code editor, then the "Scripts" tab and the first script's
// editor: {"box", "bodyTab", "bodyType", "codeEditor", "scriptsTab", "scriptEditor"}.
import { createInterface } from "node:readline";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { waitForBoot } from "../e2e/support/page.mjs";

const headless = process.argv.includes("--headless");
const host = await startServeHost();
const profile = mkdtempSync(join(tmpdir(), "korvane-chromium-"));
let context;
try {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless,
    chromiumSandbox: false,
    viewport: VIEWPORT,
    // The browser tests' flags; --disable-gpu as the desktop host has no GPU either.
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--window-position=0,0", `--window-size=${VIEWPORT.width},${VIEWPORT.height + 100}`],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(host.pageUrl());
  await waitForBoot(page);
  const field = page.locator("[data-request-bar]").getByLabel("URL", { exact: true });
  await field.click();
  const box = await field.boundingBox();
  if (headless && process.argv.includes("--code-editor")) {
    const editor = page.locator("[data-request-editor]");
    const bodyTab = editor.getByRole("tab", { name: "Body", exact: true });
    const tabBox = await bodyTab.boundingBox();
    await bodyTab.click();
    const bodyType = editor.getByLabel("Body type");
    const typeBox = await bodyType.boundingBox();
    await bodyType.selectOption("raw");
    const code = editor.locator("[data-code-editor=plaintext]");
    await code.waitFor();
    const codeBox = await code.boundingBox();
    const scriptsTab = editor.getByRole("tab", { name: "Scripts", exact: true });
    const scriptsBox = await scriptsTab.boundingBox();
    await scriptsTab.click();
    const script = editor.locator("[data-code-editor=javascript]").first();
    await script.waitFor();
    console.log(JSON.stringify({ ready: true, box, bodyTab: tabBox, bodyType: typeBox, codeEditor: codeBox, scriptsTab: scriptsBox, scriptEditor: await script.boundingBox(), viewport: VIEWPORT }));
  } else console.log(JSON.stringify({ ready: true, box, viewport: VIEWPORT }));
  if (!headless) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const busy = ["TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration"];
    for await (const line of createInterface({ input: process.stdin })) {
      if (line === "value") console.log(JSON.stringify({ value: await field.inputValue() }));
      else if (line === "metrics") {
        const { metrics } = await cdp.send("Performance.getMetrics");
        console.log(JSON.stringify({ metrics: Object.fromEntries(metrics.filter((metric) => busy.includes(metric.name)).map((metric) => [metric.name, metric.value])) }));
      }
      else if (line === "quit") break;
    }
  }
} finally {
  await context?.close().catch(() => {});
  rmSync(profile, { recursive: true, force: true });
  await host.stop();
}
