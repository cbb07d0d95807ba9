import { describe, expect, it } from "vitest";
import {
  approachFill,
  gainForSliderPosition,
  levelToFill,
  sliderPositionForGain,
} from "../src/levels/meterLaw";

describe("meter fill", () => {
  it.each([
    [1.0, 0.9],
    [0.25, ((20 * Math.log10(0.25) + 60) / 48) * 0.6], // just under -12 dB: almost 60 %
    [10 ** (-12 / 20), 0.6],
    [0.001, 0],
    [0.0000009, 0],
    [0, 0],
    [-1, 0],
    [Number.NaN, 0],
    [2, Math.min(1, 0.9 + ((20 * Math.log10(2)) / 6) * 0.1)],
    [10, 1],
    [10 ** (-36 / 20), 0.3],
  ])("a level of %s fills %s", (level, fill) => {
    expect(levelToFill(level)).toBeCloseTo(fill, 9);
  });

  it("rises by half the gap each frame and falls by a fifth", () => {
    expect(approachFill(0, 1)).toBe(0.5);
    expect(approachFill(1, 0)).toBeCloseTo(0.8, 12);
  });
});

describe("gain slider travel", () => {
  it.each([
    [0, 0],
    [0.75, 0.909],
    [0.375, 0.4545],
    [1, 1],
    [0.875, 0.9545],
  ])("position %s is gain %s", (position, gain) => {
    expect(gainForSliderPosition(position)).toBeCloseTo(gain, 9);
    expect(sliderPositionForGain(gain)).toBeCloseTo(position, 9);
  });

});
