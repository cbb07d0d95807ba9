import { describe, expect, it } from "vitest";
import { formatValue } from "../src/params/formatters";
import { num, PARSERS } from "../src/params/parsers";

// [id, typed text, value in the parameter's units, or undefined: dropped]
const CASES: [string, string, number | undefined][] = [
  ["mix", "50", 0.25],
  ["mix", "100%", 1],
  ["expanse", "bypass", 0],
  ["expanse", "BYPASSED", 0],
  ["expanse", "12.5s", 12.5],
  ["lpf_freq", "12.5", 12500],
  ["lpf_freq", "800", 800],
  ["lpf_freq", "4k", 4000],
  ["lpf_freq", "4.0", 4000],
  ["lpf_freq", "Bypass", 20000],
  ["hpf_freq", "bypass", 30],
  ["hpf_freq", "1,000 Hz", 1000],
  ["dimension", "100", 2],
  ["dimension", "500%", 5],
  ["dimension", "50", 1],
  ["ducking_amount", "off", 0],
  ["ducking_amount", "18 dB", 0.5],
  ["ducking_amount", "-18", 0.5],
  ["gate", "OFF", -81],
  ["gate", "40", -40],
  ["gate", "-40", -40],
  ["wow_rnd", "50", 1],
  ["wow_rnd", "100%", 4],
  ["wow_rate", "0.25 Hz", 0.1],
  ["tilt_eq", "-6.0", -6],
  ["tilt_eq", "+3.5 dB", 3.5],
  ["mod_rate", "2.5", 2.5],
  ["drive", "35%", 0.35],
  ["drive", "loud", undefined],
  ["mix", "", undefined],
  ["expanse", "long", undefined],
];

describe("typed values", () => {
  it.each(CASES)("%s: %j means %s", (id, text, value) => {
    const parsed = PARSERS[id](text);
    if (value === undefined) expect(parsed).toBeUndefined();
    else expect(parsed).toBeCloseTo(value, 9);
  });

  it("reads the first number, without its commas", () => {
    expect(num("1,200.5 and 3")).toBe(1200.5);
    expect(num("-.5")).toBe(-0.5);
    expect(num("no digits")).toBeUndefined();
  });

  it.each(["ascend", "descend", "drive", "dream", "shimmer", "mod_depth", "diffusion", "damping", "derez"])(
    "%s reads back what its readout shows",
    (id) => {
      for (const v of [0.25, 0.5, 1]) expect(PARSERS[id](formatValue(id, v))).toBeCloseTo(v, 9);
    },
  );

  it("has no parser for the read-only readouts", () => {
    for (const id of ["input_gain", "output_gain", "timbre", "early_mod", "filter_path", "char_order"])
      expect(PARSERS[id]).toBeUndefined();
  });
});
