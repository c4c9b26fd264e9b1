// @vitest-environment node
import { describe, expect, it } from "vitest";
import { visibleRange } from "./VirtualList";

describe("the rows a long list builds", () => {
  it.each([
    // count, scrollTop, viewport, expected
    [1000, 0, 320, [0, 26]],
    [1000, 3200, 320, [92, 118]],
    [1000, 0, 0, [0, 17]],
    [100, 3000, 320, [85, 100]],
  ] as const)("%i items scrolled to %i in %i px build %j", (count, scrollTop, viewport, expected) => {
    expect(visibleRange(count, scrollTop, viewport, 32, 8)).toEqual(expected);
  });
});
