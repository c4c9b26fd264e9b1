import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openBootedPage, waitForBoot } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

// The request editor's URL field as a variable field, in chromium against
// `korvane --serve`: colouring, the value card, completion and undo.

useBrowserAndHost();

const URL_PLACEHOLDER = "https://api.example.com/endpoint or {{base_url}}/path";
const suggestions = (page: Page) => page.getByRole("listbox", { name: "Variable suggestions" });
const optionNames = (page: Page) => suggestions(page).getByRole("option").locator(".font-mono").allTextContents();

async function doubleClickOn(page: Page, target: Locator): Promise<void> {
  // The reference lies under the transparent text input, which takes the pointer.
  const box = (await target.boundingBox())!;
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
}

const activeGlobalEnvironment = () => {
  const rows = host.sqlite("SELECT value_json FROM settings");
  return rows.map((row) => (JSON.parse(String(row.value_json)) as { activeGlobalEnvironmentId?: string | null }).activeGlobalEnvironmentId ?? null);
};

describe("the URL field's variables", () => {
  it("creates an unresolved variable from its card, then completes, colours and undoes in the field", async () => {
    const page = await openBootedPage(browser.context, host);
    // One global environment, not active: an edit must activate it and write there.
    host.sqlite(
      "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) " +
        `VALUES ('env-local', 'default-workspace', NULL, 'Local', '[{"id":"r1","key":"other","value":"x","enabled":true}]', 0, 0, 0)`,
    );
    await page.reload();
    await waitForBoot(page);

    await page.keyboard.press("Control+n");
    const url = page.getByPlaceholder(URL_PLACEHOLDER);
    await url.fill("{{host}}/status");
    const reference = page.locator('[data-var-name="host"]');
    await expect.poll(() => reference.getAttribute("data-resolved")).toBe("false");
    // The coloured copy lies exactly under the input's own (transparent) text.
    const alignment = await url.evaluate((element: HTMLInputElement) => {
      const style = getComputedStyle(element);
      const segment = element.parentElement!.querySelector<HTMLElement>('[data-var-name="host"]')!;
      const shown = getComputedStyle(segment);
      return {
        textStart: element.getBoundingClientRect().left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft),
        segmentStart: segment.getBoundingClientRect().left,
        font: [style.fontFamily, style.fontSize, style.letterSpacing],
        segmentFont: [shown.fontFamily, shown.fontSize, shown.letterSpacing],
        inputColour: style.color,
      };
    });
    expect(alignment.segmentStart).toBeCloseTo(alignment.textStart, 0);
    expect(alignment.segmentFont).toEqual(alignment.font);
    expect(alignment.inputColour).toBe("rgba(0, 0, 0, 0)");

    await doubleClickOn(page, reference);
    const card = page.locator('[data-variable-card="editing"]');
    await card.waitFor();
    expect(await card.textContent()).toContain("Saving to Local (Global)");
    expect(await url.inputValue()).toBe("{{host}}/status");
    await card.getByPlaceholder("Enter value").fill("127.0.0.1:9");
    await card.getByPlaceholder("Enter value").press("Enter");
    await card.waitFor({ state: "detached" });
    await expect.poll(() => reference.getAttribute("data-resolved")).toBe("true");
    expect(await reference.evaluate((element) => getComputedStyle(element).color)).toBe("rgb(73, 204, 144)");
    await expect.poll(activeGlobalEnvironment).toEqual(["env-local"]);
    // A live edit: nothing is stored until the environment is saved.
    expect(host.sqlite("SELECT variables_json FROM environments")).toEqual([{ variables_json: '[{"id":"r1","key":"other","value":"x","enabled":true}]' }]);

    // Resting the pointer on the reference shows the value, marked unsaved.
    const box = (await reference.boundingBox())!;
    await page.mouse.move(box.x + 3, box.y + box.height / 2);
    await page.mouse.move(box.x + 6, box.y + box.height / 2);
    const showing = page.locator('[data-variable-card="showing"]');
    await showing.waitFor();
    expect(await showing.locator("[data-card-value]").textContent()).toBe("127.0.0.1:9");
    expect(await showing.textContent()).toContain("Unsaved");

    // Completion: the environment's names first, then the dynamic ones; Enter accepts.
    await url.click();
    await url.press("End");
    await url.press("Control+a");
    await url.press("Backspace");
    await url.pressSequentially("{{");
    await suggestions(page).waitFor();
    const names = await optionNames(page);
    expect(names.slice(0, 2)).toEqual(["host", "other"]);
    expect(names.slice(2).every((name) => name.startsWith("$"))).toBe(true);
    const listBox = (await suggestions(page).boundingBox())!;
    const fieldBox = (await url.boundingBox())!;
    expect(listBox.y).toBeCloseTo(fieldBox.y + fieldBox.height + 4, 0);

    await url.pressSequentially("HO");
    // A prefix of an environment name outranks a dynamic name that merely contains the query.
    expect(await optionNames(page)).toEqual(["host", "$randomPhone"]);
    await url.press("Enter");
    await suggestions(page).waitFor({ state: "detached" });
    expect(await url.inputValue()).toBe("{{host}}");
    await expect.poll(() => url.evaluate((element: HTMLInputElement) => element.selectionStart)).toBe(8);

    // Past the burst window, so the accepted reference is a step of its own; then a quick burst is one step.
    await page.waitForTimeout(450);
    await url.pressSequentially("/abc");
    await url.press("Control+z");
    expect(await url.inputValue()).toBe("{{host}}");
    await url.press("Control+Shift+z");
    expect(await url.inputValue()).toBe("{{host}}/abc");
    await page.close();
  });

  it("completes references typed in the body's code editor", async () => {
    const page = await openBootedPage(browser.context, host);
    await page.keyboard.press("Control+n");
    await page.getByRole("tab", { name: "Body" }).click();
    await page.getByLabel("Body type").selectOption("json");
    const editor = page.locator(".monaco-editor").first();
    await editor.waitFor();
    await editor.click();
    await page.keyboard.type('{"id": "{{$uu');
    const widget = page.locator(".suggest-widget");
    await widget.locator(".monaco-list-row", { hasText: "$uuid" }).first().waitFor();
    await page.keyboard.press("Enter");
    const text = () => editor.locator(".view-lines").textContent().then((content) => (content ?? "").replace(/\u00a0/g, " "));
    await expect.poll(text).toContain('"{{$uuid}}"');
    expect(await text()).not.toContain("{{$uuid}}}}");
    await page.close();
  });
});
