import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

// The request editor at the window's minimum width, 900 px, and the code
// font's underscores, in chromium against `korvane --serve`.

const LONG_URL = "{{base_url}}/v1/organisations/acme-corporation/projects/a-very-long-project-name/items?include=everything&page=1";

useBrowserAndHost({ browser: { viewport: { width: 900, height: 700 }, deviceScaleFactor: 1 } });

/** Opens the page with the side bar at `sidebar` percent of the window, as a drag would have left it. */
async function openPage(sidebar: number): Promise<Page> {
  const page = await openBootedPage(browser.context, host, {
    prepare: (opened) =>
      opened.addInitScript((share) => {
        localStorage.setItem("korvane-panels:korvane-sidebar:sidebar:main", JSON.stringify({ sidebar: share, main: 100 - share }));
      }, sidebar),
  });
  await page.locator("[data-request-editor]").waitFor();
  return page;
}

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const inside = (inner: Box, outer: Box) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;

/** The request bar's parts: each control's box, the URL field's text box (inside its padding) and the box that clips the highlighted text. */
function barGeometry(page: Page) {
  return page.locator("[data-request-editor]").evaluate((editor) => {
    const box = (element: Element) => {
      const rect = element.getBoundingClientRect();
      return { left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom };
    };
    const url = editor.querySelector<HTMLInputElement>('input[aria-label="URL"]')!;
    const style = getComputedStyle(url);
    const field = box(url);
    const text = {
      left: field.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft),
      right: field.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight),
      top: field.top,
      bottom: field.bottom,
    };
    // What clips the highlighted text: the innermost clipping box of the layer, inside its border.
    const layerRoot = url.parentElement!.querySelector("[data-variable-layer]");
    const clipping = layerRoot ? [layerRoot, ...layerRoot.children].filter((element) => getComputedStyle(element).overflowX !== "visible").pop() : undefined;
    const clipBox = (element: Element) => {
      const rect = box(element);
      const own = getComputedStyle(element);
      return { ...rect, left: rect.left + parseFloat(own.borderLeftWidth), right: rect.right - parseFloat(own.borderRightWidth) };
    };
    const layer = clipping ? clipBox(clipping) : null;
    const button = (name: string) => box(editor.querySelector(`[aria-label="${name}"]`)!);
    return {
      editor: box(editor),
      method: box(editor.querySelector('[aria-label="Method"]')!),
      field,
      text,
      layer,
      send: box(editor.querySelector("[data-send]")!),
      icons: ["API Testing", "Generate code", "Save"].map(button),
      fields: [...editor.querySelectorAll("input, select")].filter((element) => element.getClientRects().length > 0).map(box),
    };
  });
}

describe("the request editor at 900 px", () => {
  it.each([
    { sidebar: 50, layout: "Horizontal layout (response beside)" },
    { sidebar: 50, layout: "Vertical layout (response below)" },
    { sidebar: 25, layout: "Horizontal layout (response beside)" },
  ])("keeps the URL's text off its buttons and every field inside the editor (side bar $sidebar %, $layout)", async ({ sidebar, layout }) => {
    const page = await openPage(sidebar);
    await page.getByRole("button", { name: layout }).click();
    await page.getByLabel("URL", { exact: true }).fill(LONG_URL);
    await page.getByLabel("URL", { exact: true }).blur();
    // The highlight layer follows the committed text, a render after the blur.
    await page.waitForFunction(() => document.querySelector('[data-request-editor] input[aria-label="URL"]')?.parentElement?.querySelector("[data-variable-layer]"));
    const bar = await barGeometry(page);

    expect(bar.layer, "the URL's references are highlighted").not.toBeNull();
    for (const icon of bar.icons) {
      expect(inside(icon, bar.field), "an icon button sits inside the URL field").toBe(true);
      expect(overlaps(icon, bar.text), "the URL's text box reaches under an icon button").toBe(false);
      expect(overlaps(icon, bar.layer!), "the highlighted text reaches under an icon button").toBe(false);
    }
    expect(inside(bar.layer!, bar.text)).toBe(true);
    for (const [a, b] of [
      [bar.method, bar.field],
      [bar.field, bar.send],
      [bar.method, bar.send],
    ]) {
      expect(overlaps(a, b), "two parts of the request bar overlap").toBe(false);
    }
    for (const field of [...bar.fields, bar.send]) expect(inside(field, bar.editor), "a control runs out of the editor").toBe(true);
    await page.close();
  });
});

/**
 * The field's pixels in the columns of the character at `index` of its text,
 * rows within its rounded corners, as a text of colour triples.
 */
async function pixelsOverCharacter(page: Page, field: Locator, index: number): Promise<string> {
  const box = (await field.boundingBox())!;
  const shot = await page.screenshot({ clip: box });
  const columns = await field.evaluate((input, at) => {
    const style = getComputedStyle(input);
    const context = document.createElement("canvas").getContext("2d")!;
    context.font = `${style.fontSize} ${style.fontFamily}`;
    const width = context.measureText("a").width;
    const start = parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
    const corner = Math.ceil(parseFloat(style.borderTopLeftRadius));
    return { from: Math.ceil(start + at * width) + 1, to: Math.floor(start + (at + 1) * width) - 1, corner };
  }, index);
  return page.evaluate(
    async ({ data, from, to, corner }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const seen: number[] = [];
      for (let y = corner; y < image.height - corner; y++) {
        for (let x = from; x <= to; x++) seen.push(...pixels.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 3));
      }
      return seen.join(",");
    },
    { data: shot.toString("base64"), ...columns },
  );
}

describe("the code font", () => {
  it("shows the underscore between a and b in the URL field and in a parameter field", async () => {
    const page = await openPage(25);
    const url = page.getByLabel("URL", { exact: true });
    const parameter = page.getByLabel("Parameter", { exact: true }).first();
    // Under the gap, "a_b" must differ from "a b": the underscore shows.
    const shown: Record<string, { parameter: string; url: string }> = {};
    for (const text of ["a b", "a_b"]) {
      await url.fill(`http://127.0.0.1:9/?${text}=1`);
      await url.blur();
      await expect.poll(() => parameter.inputValue()).toBe(text);
      const inParameter = await pixelsOverCharacter(page, parameter, 1);
      await url.fill(text);
      await url.blur();
      shown[text] = { parameter: inParameter, url: await pixelsOverCharacter(page, url, 1) };
    }
    expect(shown["a_b"].parameter, "the parameter field shows no underscore").not.toBe(shown["a b"].parameter);
    expect(shown["a_b"].url, "the URL field shows no underscore").not.toBe(shown["a b"].url);
    await page.close();
  });
});
