import { describe, expect, it } from "vitest";
import { autoGain, linked } from "../src/couplings/couplings";

describe("AUTO GAIN", () => {
  it.each([
    // snapshot (moved, other), moved to, result (moved, other, limited)
    [[0.909, 0.909], 1, [1, 0.818, false]],
    [[0.909, 0.05], 1, [0.959, 0, true]],
    [[0.5, 0.5], 0.2, [0.2, 0.8, false]],
    [[0.1, 0.95], 0, [0.05, 1, true]],
    [[0.3, 0.6], 0.3, [0.3, 0.6, false]],
  ] as const)("from %j to %s gives %j", ([m0, o0], to, [m, o, limited]) => {
    const r = autoGain({ moved: m0, other: o0 }, to);
    expect(r.moved).toBeCloseTo(m, 9);
    expect(r.other).toBeCloseTo(o, 9);
    expect(r.limited).toBe(limited);
    expect(r.moved + r.other).toBeCloseTo(m0 + o0, 9);
  });
});

describe("ASCEND / DESCEND link", () => {
  it.each([
    [[0.8, 0.3], 1.2, [1.0, 0.5, true]],
    [[0.2, 0.5], 0.4, [0.4, 0.7, false]],
    [[0.4, 0.1], 0.2, [0.3, 0, true]],
    [[0, 0], 0.5, [0.5, 0.5, false]],
  ] as const)("from %j to %s gives %j", ([m0, o0], to, [m, o, limited]) => {
    const r = linked({ moved: m0, other: o0 }, to);
    expect(r.moved).toBeCloseTo(m, 9);
    expect(r.other).toBeCloseTo(o, 9);
    expect(r.limited).toBe(limited);
    expect(r.moved - m0).toBeCloseTo(r.other - o0, 9);
  });
});
