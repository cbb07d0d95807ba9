import { describe, expect, it } from "vitest";
import {
  SLOT_AXES,
  clampAxis,
  moveSection,
  orderFromParameters,
  rackRequestFor,
  slotForAxis,
  type Section,
} from "../src/rack/rackOrder";

describe("section order from the routing parameters", () => {
  it.each([
    [1, 0, ["character", "shimmer", "reverb"]],
    [1, 0.5, ["shimmer", "character", "reverb"]],
    [1, 1, ["shimmer", "reverb", "character"]],
    [0, 0, ["character", "reverb", "shimmer"]],
    [0, 0.5, ["reverb", "character", "shimmer"]],
    [0, 1, ["reverb", "shimmer", "character"]],
    [0.5, 0.24, ["character", "shimmer", "reverb"]],
    [0.49, 0.26, ["reverb", "character", "shimmer"]],
  ] as const)("shimmer_path %s, char_pos %s: %j", (shimmer, position, order) => {
    expect(orderFromParameters(shimmer, position)).toEqual(order);
  });

  it.each([
    [["character", "shimmer", "reverb"], true, 0],
    [["reverb", "character", "shimmer"], false, 1],
    [["shimmer", "reverb", "character"], true, 2],
    [["reverb", "shimmer", "character"], false, 2],
  ] as const)("%j is sent as shimmerLoop %s, charPos %s", (order, shimmerLoop, charPos) => {
    expect(rackRequestFor(order)).toEqual({ shimmerLoop, charPos });
    expect(orderFromParameters(shimmerLoop ? 1 : 0, charPos / 2)).toEqual(order);
  });
});

describe("dragging a section", () => {
  // The drag as the rack runs it: each pointer position moves the axis,
  // and the section changes slot when it is clearly nearer another.
  function drag(order: Section[], section: Section, offsets: number[]): Section[] {
    const start = SLOT_AXES[order.indexOf(section)];
    for (const dx of offsets) {
      const slot = slotForAxis(clampAxis(start + dx), order.indexOf(section));
      order = moveSection(order, section, slot);
    }
    return order;
  }

  it("moves Reverb from the right to the far left of the default order", () => {
    const moved = drag(["character", "shimmer", "reverb"], "reverb", [-100, -250, -400, -600]);
    expect(moved).toEqual(["reverb", "character", "shimmer"]);
    expect(rackRequestFor(moved)).toEqual({ shimmerLoop: false, charPos: 1 });
  });

  it("does not change slot until the section is 16 units nearer the other slot", () => {
    const halfway = (SLOT_AXES[1] + SLOT_AXES[2]) / 2;
    expect(slotForAxis(halfway - 7, 2)).toBe(2);
    expect(slotForAxis(halfway - 9, 2)).toBe(1);
  });

  it("keeps the dragged axis within 30 units of the outer slots", () => {
    expect(clampAxis(-500)).toBe(SLOT_AXES[0] - 30);
    expect(clampAxis(5000)).toBe(SLOT_AXES[2] + 30);
  });
});
