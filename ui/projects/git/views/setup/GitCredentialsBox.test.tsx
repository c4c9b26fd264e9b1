import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../../../foundation/host/testing";
import { click, getByRole, nextTick, render } from "../../../../foundation/kit/testing";
import { makeTestStore } from "../../../../foundation/appStore/testStore";

// Distinctive, so a search of the markup cannot mistake anything else for it.
const SECRET = "ghp_BoxTestToken_91ad";
const ORIGIN = "https://git.example.com";
let stored: { username: string; password: string; origin: string } | null = null;
const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
  if (cmd === "plugin:credentials|get") return stored;
  if (cmd === "plugin:credentials|set") stored = args as typeof stored;
  if (cmd === "plugin:credentials|delete") stored = null;
  return null;
});
// Before the modules load: the host transport is picked on first use.
installFakeBridge({ invoke: (cmd, args) => invoke(cmd, args as Record<string, unknown>) });
await import("../../register");
const { GitCredentialsBox } = await import("./GitCredentialsBox");

const settle = () => act(async () => { for (let turn = 0; turn < 5; turn += 1) await nextTick(); });
const box = () => document.querySelector("[data-git-credentials]")!;
const field = (placeholder: string) => box().querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`);

function type(input: HTMLInputElement, text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function show() {
  const store = makeTestStore();
  render(
    <Provider store={store}>
      <GitCredentialsBox origin={ORIGIN} />
    </Provider>,
  );
  await settle();
  click(getByRole("button", undefined, box()));
  return store;
}

async function press(name: string) {
  click(getByRole("button", name, box()));
  await settle();
}

beforeEach(() => invoke.mockClear());

// In order: the first test leaves nothing saved, as the second expects.
describe("the credentials box", () => {
  it("shows a saved set as Saved without the token anywhere in the page, and Clear forgets it", async () => {
    stored = { username: "octo", password: SECRET, origin: ORIGIN };
    const store = await show();
    expect(box().textContent).toContain("Saved · Hide");
    expect(box().textContent).toContain("Saved for octo");
    expect(field("Personal Access Token")).toBeNull();
    expect(document.body.innerHTML).not.toContain(SECRET);

    // Replacing starts from an empty token field.
    await press("Replace");
    expect(field("Personal Access Token")!.value).toBe("");
    expect(field("Username")!.value).toBe("octo");
    expect(document.body.innerHTML).not.toContain(SECRET);

    await press("Clear");
    expect(stored).toBeNull();
    expect(store.getState().git.lastSuccess).toBe("Cleared Git credentials");
    expect(box().textContent).toContain("Not set · Hide");
  });

  it.each<[string, string, string, typeof stored]>([
    ["a token of blanks clears instead of saving", "octo", "   ", null],
    ["a blank user name is saved as git, the token trimmed", "  ", `  ${SECRET} `, { username: "git", password: SECRET, origin: ORIGIN }],
  ])("%s", async (_, username, token, saved) => {
    stored = { username: "old", password: "old-token", origin: ORIGIN };
    const store = await show();
    await press("Replace");
    type(field("Username")!, username);
    type(field("Personal Access Token")!, token);
    await press("Save");
    expect(stored).toEqual(saved);
    expect(store.getState().git.lastSuccess).toBe(saved ? "Saved GitHub credentials for fetch / pull / push" : "Cleared saved Git credentials");
    expect(box().textContent).toContain(saved ? "Saved · Hide" : "Not set · Hide");
    expect(document.body.innerHTML).not.toContain(SECRET);
  });
});
