// Text entry: what a typed readout means, in the parameter's own units. Each
// parser undoes its readout's format; ids without one have a read-only
// readout.
export type Parser = (text: string) => number | undefined;

// The first number in the text, commas ignored ("1,200 Hz" is 1200).
export function num(text: string): number | undefined {
  const match = /-?\d*\.?\d+/.exec(text.replace(/,/g, ""));
  return match ? Number(match[0]) : undefined;
}

const mapNum =
  (f: (n: number) => number): Parser =>
  (text) => {
    const n = num(text);
    return n === undefined ? undefined : f(n);
  };

const has = (text: string, word: string) => text.toLowerCase().includes(word);

const percent = mapNum((n) => n / 100);

const frequency =
  (bypass: number): Parser =>
  (text) => {
    if (has(text, "bypass")) return bypass;
    const n = num(text);
    if (n === undefined) return undefined;
    return /[kK.]/.test(text) ? n * 1000 : n;
  };

export const PARSERS: Readonly<Record<string, Parser>> = {
  mix: mapNum((n) => (n / 100) ** 2),
  dimension: mapNum((n) => (n <= 100 ? n / 50 : 2 + ((n - 100) * 3) / 400)),
  expanse: (text) => (has(text, "bypass") ? 0 : num(text)),
  ascend: percent,
  descend: percent,
  drive: percent,
  dream: percent,
  shimmer: percent,
  mod_depth: percent,
  mod_rate: num,
  diffusion: percent,
  damping: percent,
  hpf_freq: frequency(30),
  lpf_freq: frequency(20000),
  ducking_amount: (text) => (has(text, "off") ? 0 : mapNum((n) => Math.abs(n) / 36)(text)),
  tilt_eq: num,
  hiss: percent,
  saturation: percent,
  gate: (text) => (has(text, "off") ? -81 : mapNum((n) => -Math.abs(n))(text)),
  wow_rate: mapNum((n) => n / 2.5),
  wow_rnd: mapNum((n) => 4 * (n / 100) ** 2),
  derez: percent,
};
