import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import markUrl from "../../assets/brand/mark-32.png";
import { render } from "../kit/testing";
import { BrandLogo, type BrandLogoSize } from "./BrandLogo";
import { EmptyState, modifierKeyLabel } from "./EmptyState";
import { SplashScreen } from "./SplashScreen";

const imageSource = (container: HTMLElement) => container.querySelector("img")!.getAttribute("src");

describe("BrandLogo", () => {
  // Set before each render; changing it under a shown logo re-renders it.
  beforeEach(() => document.documentElement.classList.add("dark"));

  it.each<[BrandLogoSize, string, number]>([
    ["xs", markUrl, 16],
    ["sm", markUrl, 20],
    ["md", "/assets/64x64-CPsEpjPD.png", 32],
    ["lg", "/assets/128x128-Br3Ws395.png", 64],
    ["xl", "/assets/128x128@2x-BROxd13n.png", 96],
    ["circle", "/assets/korvanesunoverlay-BOihJh9M.png", 24],
    ["textlogo", "/assets/txtlogo-BBOSZWDg.png", 72],
  ])("shows size %s as %s fitted into %i px", (size, src, box) => {
    const { container } = render(<BrandLogo size={size} />);
    const image = container.querySelector("img")!;
    expect(image.getAttribute("src")).toBe(src);
    expect(image.style.maxWidth).toBe(`${box}px`);
    expect(image.style.maxHeight).toBe(`${box}px`);
  });

  it("defaults to the small inline mark named Korvane that cannot be dragged", () => {
    const { container } = render(<BrandLogo />);
    const image = container.querySelector("img")!;
    expect(image.getAttribute("src")).toBe(markUrl);
    expect(image.alt).toBe("Korvane");
    expect(image.draggable).toBe(false);
  });

  it("switches the text logo with the look, live", async () => {
    const { container } = render(<BrandLogo size="textlogo" />);
    expect(imageSource(container)).toBe("/assets/txtlogo-BBOSZWDg.png");

    await act(async () => {
      document.documentElement.classList.remove("dark");
      // The look is read from a mutation observer, which reports in a microtask.
      await Promise.resolve();
    });
    expect(imageSource(container)).toBe("/assets/txtlogodark-D_0reRmj.png");
  });
});

describe("EmptyState", () => {
  it.each([
    ["MacIntel", "⌘"],
    ["iPhone", "⌘"],
    ["iPad", "⌘"],
    ["IPOD", "⌘"],
    ["Linux x86_64", "Ctrl"],
    ["Win32", "Ctrl"],
    ["", "Ctrl"],
  ])("uses the modifier key cap for platform %j: %s", (platform, cap) => {
    expect(modifierKeyLabel(platform)).toBe(cap);
  });

  it("waits for a catch and lists the send, save and new-request shortcuts in order", () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("Linux x86_64");
    const { container } = render(<EmptyState />);
    expect(container.querySelector("h2")!.textContent).toBe("Waiting for a catch here");
    const rows = Array.from(container.querySelectorAll("li")).map((row) => row.textContent);
    expect(rows).toEqual(["Send requestCtrl+Enter", "Save requestCtrl+S", "New requestCtrl+N"]);
    const logo = container.querySelector("img")!;
    expect(logo.getAttribute("src")).toBe("/assets/korvanelogoline-D4KsniHC.png");
    expect(logo.alt).toBe("");
  });

  it("shows the Apple modifier on an Apple platform", () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
    const { container } = render(<EmptyState />);
    expect(container.querySelector("li")!.textContent).toBe("Send request⌘+Enter");
  });
});

describe("SplashScreen", () => {
  it("is a busy live status with the product name and the start-up line by default", () => {
    const { container } = render(<SplashScreen />);
    const status = container.querySelector('[role="status"]')!;
    expect(status.getAttribute("aria-live")).toBe("polite");
    expect(status.getAttribute("aria-busy")).toBe("true");
    expect(status.querySelector("h2")!.textContent).toBe("Korvane");
    expect(status.querySelector("p")!.textContent).toBe("Starting up…");
    expect(status.querySelector('[role="img"]')!.getAttribute("aria-label")).toBe("Korvane");
  });

  it("shows no second line for an empty submessage", () => {
    const { container } = render(<SplashScreen message="Sending request" submessage="" fullScreen={false} />);
    expect(container.querySelector("h2")!.textContent).toBe("Sending request");
    expect(container.querySelector("p")).toBeNull();
  });

  it("lets the caller's background replace the near-black one", () => {
    const { container } = render(<SplashScreen fullScreen={false} className="bg-background" />);
    const classes = container.querySelector('[role="status"]')!.classList;
    expect(classes).toContain("bg-background");
    expect(classes).not.toContain("bg-[#0a0a0a]");
  });
});
