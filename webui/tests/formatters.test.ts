import { describe, expect, it } from "vitest";
import { formatValue } from "../src/params/formatters";

// The page's own words for the routing choices; the plug-in's text for
// them is the choice's name ("Last", "Dream Derez Drive"), and reads these
// too. Every other readout is held to tests/parameter-text-cases.json.
const CASES: [string, number, string][] = [
  ["char_pos", 0, "CHARACTER FIRST"],
  ["char_pos", 1, "CHARACTER MIDDLE"],
  ["char_pos", 2, "CHARACTER LAST"],
  ["char_order", 0, "DRIVE → DREAM → DEREZ"],
  ["char_order", 3, "DREAM → DEREZ → DRIVE"],
  ["char_order", 5.4, "DEREZ → DREAM → DRIVE"],
  ["char_order", 9, "DEREZ → DREAM → DRIVE"],
];

describe("readouts", () => {
  it.each(CASES)("%s at %s reads %s", (id, value, text) => {
    expect(formatValue(id, value)).toBe(text);
  });
});
