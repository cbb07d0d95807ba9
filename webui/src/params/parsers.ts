// Text entry: what a typed readout means, in the parameter's own units. Each
// parser undoes its readout's format, and reads a text exactly as the
// plug-in's own text conversion does (hosts' fields, the tool's --set):
// tests/parameter-text-cases.json holds both to the same cases. Ids without
// a parser have a read-only readout.
import { specOf } from "./parameters";

export type Parser = (text: string) => number | undefined;

// Lower case, without spaces; a typographic minus reads as a hyphen.
export function compact(text: string): string {
  return text.replace(/\u2212/g, "-").replace(/[ \t\n\r]/g, "").replace(/[A-Z]/g, (c) => c.toLowerCase());
}

// A comma in the number at the front: a thousands separator when it groups
// digits by three ("1,000", "12,500.5"), otherwise a decimal comma ("2,5").
export function withCommasRead(text: string): string {
  const match = /^([+-]?)([\d,.]*)(.*)$/s.exec(text);
  if (match === null || !match[2].includes(",")) return text;
  const [, sign, number, rest] = match;
  const grouped = /^[1-9]\d{0,2}(,\d{3})+(\.\d*)?$/.test(number);
  return sign + (grouped ? number.replace(/,/g, "") : number.replace(/,/g, ".")) + rest;
}

// The number at the front of the text and the unit after it ("2k" is 2 and
// "k"; "-6 dB" is -6 and "db").
export function numberIn(text: string): { value: number; unit: string } | undefined {
  const t = withCommasRead(compact(text));
  const match = /^\+?(-?(\d+\.?\d*|\.\d+))(.*)$/s.exec(t);
  if (match === null) return undefined;
  const value = Number(match[1]);
  return Number.isFinite(value) ? { value, unit: match[3] } : undefined;
}

const says = (text: string, words: string[]) => words.includes(compact(text));

const withUnit =
  (units: string[], f: (n: number, unit: string) => number): Parser =>
  (text) => {
    const n = numberIn(text);
    return n !== undefined && units.includes(n.unit) ? f(n.value, n.unit) : undefined;
  };

const BYPASS_WORDS = ["bypass", "bypassed", "off"];

const orWords =
  (words: string[], value: number, parser: Parser): Parser =>
  (text) =>
    says(text, words) ? value : parser(text);

const percent = withUnit(["", "%"], (n) => n / 100);
const decibels = (f: (db: number) => number) => withUnit(["", "db"], f);
const hertz = (f: (hz: number) => number) => withUnit(["", "hz"], f);

// Hertz, or kilohertz with "k"/"kHz". A bare number is hertz, except the
// readouts' shorthand: a number too small to be hertz on this range, whose
// kilohertz are in it ("4.0", "12.5" on the low-pass), is kilohertz.
const frequency = (id: string, bypass: "min" | "max"): Parser => {
  const spec = specOf(id);
  const min = spec?.min ?? 0;
  const max = spec?.max ?? Infinity;
  return orWords(
    BYPASS_WORDS,
    bypass === "min" ? min : max,
    withUnit(["", "hz", "k", "khz"], (n, unit) => {
      if (unit === "hz") return n;
      if (unit !== "") return n * 1000;
      return n < min && n * 1000 <= max ? n * 1000 : n;
    }),
  );
};

// The mix readout floors 100·√v, so the square of a typed percentage can sit
// a hair under it on the parameter's grid (15 % is 0.0225, which the grid
// holds as 0.022, 14 %). The smallest grid value at or above the square reads
// back as the percentage typed.
export function mixForPercent(fraction: number, step: number): number {
  const square = fraction * Math.abs(fraction);
  const perUnit = step > 0 ? Math.round(1 / step) : 0;
  return perUnit > 0 ? Math.ceil(square * perUnit - 1e-6) / perUnit : square;
}

const gain = orWords(["-∞", "-∞db", "-inf", "-infdb", "off"], 0, decibels((db) => (db + 60) / 66));

export const PARSERS: Readonly<Record<string, Parser>> = {
  mix: withUnit(["", "%"], (n) => mixForPercent(n / 100, specOf("mix")?.step ?? 0)),
  dimension: withUnit(["", "%"], (n) => (n <= 100 ? n / 50 : 2 + ((n - 100) * 3) / 400)),
  expanse: orWords(
    BYPASS_WORDS,
    0,
    withUnit(["", "s", "sec", "ms"], (n, unit) => (unit === "ms" ? n / 1000 : n)),
  ),
  ascend: percent,
  descend: percent,
  drive: percent,
  dream: orWords(BYPASS_WORDS, 0, percent),
  shimmer: percent,
  input_gain: gain,
  output_gain: gain,
  mod_depth: percent,
  mod_rate: hertz((n) => n),
  diffusion: percent,
  damping: percent,
  hpf_freq: frequency("hpf_freq", "min"),
  lpf_freq: frequency("lpf_freq", "max"),
  // Both read as an amount below zero, whichever sign is typed.
  ducking_amount: orWords(["off"], 0, decibels((db) => Math.abs(db) / 36)),
  tilt_eq: decibels((db) => db),
  hiss: percent,
  saturation: percent,
  gate: orWords(["off"], -81, decibels((db) => -Math.abs(db))),
  wow_rate: hertz((n) => n / 2.5),
  wow_rnd: withUnit(["", "%"], (n) => 4 * (n / 100) * Math.abs(n / 100)),
  derez: percent,
};
