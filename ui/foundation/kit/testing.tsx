// Test helpers for views: a real React root in jsdom, torn down after each test.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const mounted: Array<{ root: Root; container: HTMLElement }> = [];

afterEach(() => {
  for (const { root, container } of mounted.splice(0)) {
    act(() => root.unmount());
    container.remove();
  }
});

export interface Rendered {
  container: HTMLElement;
  rerender(node: ReactNode): void;
}

export function render(node: ReactNode): Rendered {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  mounted.push({ root, container });
  act(() => root.render(node));
  return { container, rerender: (next) => act(() => root.render(next)) };
}

/** Popovers measure their anchor; jsdom has no ResizeObserver. */
export function stubResizeObserver(): void {
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
}

export function press(
  target: Element,
  type: "pointerdown" | "pointermove" | "pointerleave" | "pointerup" = "pointerdown",
  at: { clientX: number; clientY: number } = { clientX: 0, clientY: 0 },
): void {
  act(() => {
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerType: "mouse", button: 0, ...at }));
  });
}

/** The pointer leaving an element as a browser reports it: React listens to "pointerout", the primitives to "pointerleave". */
export function leave(target: Element, at = { clientX: 0, clientY: 0 }): void {
  act(() => {
    target.dispatchEvent(new PointerEvent("pointerout", { bubbles: true, pointerType: "mouse", relatedTarget: document.body, ...at }));
    target.dispatchEvent(new PointerEvent("pointerleave", { pointerType: "mouse", relatedTarget: document.body, ...at }));
  });
}

/** A whole primary-button press as a mouse makes it, ending in a click. */
export async function pressAndRelease(target: Element): Promise<void> {
  const pointer = { bubbles: true, cancelable: true, pointerType: "mouse", button: 0 };
  await act(async () => {
    target.dispatchEvent(new PointerEvent("pointerdown", pointer));
    target.dispatchEvent(new MouseEvent("mousedown", pointer));
    target.dispatchEvent(new PointerEvent("pointerup", pointer));
    target.dispatchEvent(new MouseEvent("mouseup", pointer));
    target.dispatchEvent(new MouseEvent("click", pointer));
    await Promise.resolve();
  });
}

export function click(target: Element): void {
  act(() => {
    target.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
  });
}

export function keyDown(target: Element | Document, key: string): void {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

/** The element whose accessible text or label is `name`, or a failure naming what was looked for. */
export function getByRole(role: string, name?: string, scope: ParentNode = document): HTMLElement {
  const matches = Array.from(scope.querySelectorAll<HTMLElement>(`[role="${role}"], ${implicitRoleSelector(role)}`)).filter(
    (element) => name === undefined || accessibleName(element) === name,
  );
  if (matches.length === 0) throw new Error(`No element with role "${role}"${name === undefined ? "" : ` named "${name}"`}`);
  return matches[0];
}

export function queryAllByRole(role: string, scope: ParentNode = document): HTMLElement[] {
  return Array.from(scope.querySelectorAll<HTMLElement>(`[role="${role}"], ${implicitRoleSelector(role)}`));
}

function implicitRoleSelector(role: string): string {
  const implicit: Record<string, string> = { button: "button:not([role])", heading: "h1,h2,h3,h4,h5,h6", textbox: "input:not([type]),input[type=text],textarea" };
  return implicit[role] ?? "none-such-element";
}

function accessibleName(element: HTMLElement): string {
  return (element.getAttribute("aria-label") ?? element.textContent ?? "").trim();
}

/** Flushes timers the primitives set with a zero delay (outside-press listeners are armed so). */
export async function nextTick(): Promise<void> {
  await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
}
