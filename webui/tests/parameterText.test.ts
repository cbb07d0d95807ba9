// The page's readouts and parsers against the cases the plug-in's own text
// conversion is held to (tests/parameter-text-cases.json), so a value reads
// the same, and a text means the same, in the editor, in a host and in the
// tool.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { formatValue } from "../src/params/formatters";
import { specOf } from "../src/params/parameters";
import { PARSERS } from "../src/params/parsers";

interface Cases {
  shown: [string, number, string][];
  typed: [string, string, number][];
  typedHostOnly: [string, string, number][];
  refused: [string, string][];
}

const cases: Cases = JSON.parse(readFileSync(join(__dirname, "..", "..", "tests", "parameter-text-cases.json"), "utf8"));

// What the plug-in makes of a typed value before the page sees it again:
// the relay snaps it to the parameter's step, and the parameter holds a float.
function throughThePlugin(id: string, value: number): number {
  const spec = specOf(id)!;
  const clamped = Math.min(spec.max, Math.max(spec.min, value));
  const snapped = spec.step > 0 ? spec.min + Math.round((clamped - spec.min) / spec.step) * spec.step : clamped;
  return Math.fround(snapped);
}

describe("the shared text cases", () => {
  // As the page computes it, and as the value comes back from the plug-in.
  it.each(cases.shown)("%s at %s reads %s", (id, value, text) => {
    expect(formatValue(id, value)).toBe(text);
    expect(formatValue(id, Math.fround(value))).toBe(text);
  });

  it.each(cases.typed)("%s: %j means %s", (id, text, value) => {
    const parser = PARSERS[id];
    expect(parser, `${id} has no parser`).toBeDefined();
    expect(parser(text)).toBeCloseTo(value, 6);
  });

  it.each(cases.refused)("%s: %j names no value", (id, text) => {
    expect(PARSERS[id](text)).toBeUndefined();
  });

  it("leaves the switches and choices, which have no text field here, to the host", () => {
    for (const [id] of cases.typedHostOnly) expect(PARSERS[id]).toBeUndefined();
  });
});

describe("a readout typed back", () => {
  it("gives every whole Mix percentage the grid can show", () => {
    // 1 % and 2 % lie between the grid's 0 and 0.001 (0 % and 3 %).
    for (let percent = 0; percent <= 100; percent++) {
      if (percent === 1 || percent === 2) continue;
      const value = throughThePlugin("mix", PARSERS.mix(`${percent}%`)!);
      expect(formatValue("mix", value), `${percent}%`).toBe(`${percent}%`);
    }
  });

  it.each(Object.keys(PARSERS))("%s shows the same text after its readout is typed in", (id) => {
    const spec = specOf(id)!;
    for (const fraction of [0, 0.013, 0.25, 0.5, 0.77, 1]) {
      const value = throughThePlugin(id, spec.min + fraction * (spec.max - spec.min));
      const text = formatValue(id, value);
      const back = PARSERS[id](text);
      expect(back, `${id} ${text}`).toBeDefined();
      expect(formatValue(id, throughThePlugin(id, back!)), `${id} at ${value}`).toBe(text);
    }
  });
});
