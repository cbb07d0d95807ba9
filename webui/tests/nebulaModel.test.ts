import { describe, expect, it } from "vitest";
import { bandTargets, compress, frameScale, initialState, smooth, step } from "../src/background/nebulaModel";
import type { Meters } from "../src/levels/metersFeed";

const silence: Meters = { inRms: 0, outRms: 0, bass: 0, mid: 0, high: 0 };

describe("the glow's model", () => {
  it.each([
    [0, 0],
    [-1, 0],
    [Number.NaN, 0],
    [0.9, Math.log10(10) / 2],
    [9.9, 1],
    [100, 1],
    [0.1, Math.log10(2) / 2],
  ])("compress(%s) is %s", (v, c) => {
    expect(compress(v)).toBeCloseTo(c, 12);
  });

  it("smooths by the same amount per second at any frame rate", () => {
    expect(smooth(0.18, 1)).toBeCloseTo(0.18, 12);
    expect(smooth(0.18, 2)).toBeCloseTo(1 - 0.82 ** 2, 12);
    // two half frames move as far as one whole one
    const half = smooth(0.18, 0.5);
    expect(1 - (1 - half) ** 2).toBeCloseTo(0.18, 12);
  });

  it("limits the frame scale to 0.25..3, and the first frame is one", () => {
    expect(frameScale(null)).toBe(1);
    expect(frameScale(1000 / 60)).toBeCloseTo(1, 12);
    expect(frameScale(1)).toBe(0.25);
    expect(frameScale(1000)).toBe(3);
  });

  it("takes each band from its twelfth of the spectrum", () => {
    const spectrum = Array.from({ length: 60 }, (_, i) => Math.floor(i / 5) / 10);
    const targets = bandTargets({ ...silence, spectrum });
    expect(targets).toHaveLength(12);
    targets.forEach((t, b) => expect(t).toBeCloseTo(b / 10, 12));
  });

  it("feeds the bands from bass, mid and high without a spectrum", () => {
    const targets = bandTargets({ ...silence, bass: 0.9, mid: 0.1, high: 9.9 });
    expect(targets.slice(0, 4)).toEqual(new Array(4).fill(compress(0.9)));
    expect(targets.slice(4, 8)).toEqual(new Array(4).fill(compress(0.1)));
    expect(targets.slice(8)).toEqual(new Array(4).fill(1));
    expect(bandTargets({ ...silence, spectrum: [1, 1] })[0]).toBe(0); // too short: the bands instead
  });

  it("places a whirl on a sudden bass hit, not on a slow rise, and never in silence", () => {
    const random = () => 0.5;
    let state = initialState();
    for (let i = 0; i < 100; i++) state = step(state, silence, 0, 1, random);
    expect(state.whirl.strength).toBe(0);

    state = step(state, { ...silence, bass: 0.9 }, 0, 1, random);
    expect(state.whirl).toEqual({ x: 0.5, y: 0.5, strength: 0.6 });

    let slow = initialState();
    for (let level = 0; level <= 0.9; level += 0.01) slow = step(slow, { ...silence, bass: level }, 0, 1, random);
    expect(slow.whirl.strength).toBe(0);
  });

  it("lets a whirl fade and the bands rise fast and fall slowly", () => {
    let state = step(initialState(), { ...silence, bass: 0.9 }, 0, 1, () => 0);
    expect(state.whirl.x).toBeCloseTo(0.15, 12);
    state = step(state, { ...silence, bass: 0.9 }, 0, 1, () => 0);
    expect(state.whirl.strength).toBeCloseTo(0.6 * 0.94, 12);

    const up = step(initialState(), { ...silence, spectrum: new Array(60).fill(1) }, 0, 1, Math.random);
    expect(up.bands[0]).toBeCloseTo(0.18, 12);
    const down = step({ ...up, bands: new Array(12).fill(1) }, silence, 0, 1, Math.random);
    expect(down.bands[0]).toBeCloseTo(0.94, 12);
  });

  it("moves the derez amount towards the knob a fifth of the way each frame", () => {
    const state = step(initialState(), silence, 1, 1, Math.random);
    expect(state.derez).toBeCloseTo(0.2, 12);
    expect(step(initialState(), silence, 7, 1, Math.random).derez).toBeCloseTo(0.2, 12); // clamped to 1
  });
});
