// Readouts: each parameter's value as the page shows it.
import { CHARACTER_ORDERS, STAGE_NAMES } from "../rack/characterOrder";

export type Formatter = (v: number) => string;

// A value from the plug-in is a float: 0.29 arrives as 0.2899999916, which
// would floor to 28 %. The floors allow for that, as the plug-in's own text
// does (the values step by 0.001, so the slack never shows otherwise).
const FLOOR_SLACK = 1e-4;
const floorPercent = (hundredths: number) => `${Math.floor(hundredths + FLOOR_SLACK)}%`;
// Halves up, with the same allowance: 0.005 arrives as 0.00499999989.
const roundPercent = (hundredths: number) => `${Math.floor(hundredths + 0.5 + FLOOR_SLACK)}%`;

const percent: Formatter = (v) => floorPercent(100 * v);
const roundedPercent: Formatter = (v) => roundPercent(100 * v);
const mixPercent: Formatter = (v) => floorPercent(100 * Math.sqrt(Math.max(0, v)));

export function frequency(v: number): string {
  return v >= 1000 ? `${(v / 1000).toFixed(1)} kHz` : `${Math.floor(v)} Hz`;
}

// The gains' 66 dB of travel; silent at the bottom thousandth, as the engine
// has it (a float's thousandth, which is a hair above 0.001).
const SILENT_GAIN = Math.fround(0.001);

export function gainText(v: number): string {
  if (v <= SILENT_GAIN) return "-∞ dB";
  const db = 66 * v - 60;
  if (Math.abs(db) < 0.1) return "0 dB";
  return `${db >= 0 ? "+" : ""}${db.toFixed(1)} dB`;
}

const dream: Formatter = (v) => (v < 0.0015 ? "BYPASSED" : percent(v));

const dimension: Formatter = (v) => roundPercent(v <= 2 ? 50 * v : 100 + ((v - 2) * 400) / 3);

const seconds: Formatter = (v) => {
  if (v < 0.01) return "BYPASSED";
  if (v < 10) return `${v.toFixed(1)}s`;
  return `${Math.floor(v + 0.005)}s`;
};

const tilt: Formatter = (v) => {
  const magnitude = Math.abs(v).toFixed(1);
  if (magnitude === "0.0") return "0 dB";
  return `${v < 0 ? "-" : "+"}${magnitude} dB`;
};

export function characterOrderText(v: number): string {
  const row = CHARACTER_ORDERS[Math.min(5, Math.max(0, Math.round(v)))];
  return row.map((stage) => STAGE_NAMES[stage]).join(" → ");
}

export const FORMATTERS: Readonly<Record<string, Formatter>> = {
  mix: mixPercent,
  dimension,
  expanse: seconds,
  timbre: percent,
  ascend: percent,
  descend: percent,
  drive: percent,
  dream,
  shimmer: percent,
  input_gain: gainText,
  output_gain: gainText,
  mod_depth: percent,
  mod_rate: (v) => `${v.toFixed(2)} Hz`,
  diffusion: percent,
  damping: percent,
  hpf_freq: (v) => (v <= 30.5 ? "BYPASS" : frequency(v)),
  lpf_freq: (v) => (v >= 19950 ? "BYPASS" : frequency(v)),
  early_mod: percent,
  ducking_amount: (v) => (v <= 0.0005 ? "OFF" : `${(36 * v).toFixed(1)} dB`),
  tilt_eq: tilt,
  hiss: roundedPercent,
  saturation: roundedPercent,
  gate: (v) => (v <= -80 ? "OFF" : `${v.toFixed(1)} dB`),
  wow_rate: (v) => `${(2.5 * v).toFixed(2)} Hz`,
  wow_rnd: (v) => roundPercent(100 * Math.sqrt(Math.max(0, v) / 4)),
  filter_path: (v) => (v >= 0.5 ? "EFFECTS → FILTER" : "FILTER → EFFECTS"),
  dream_path: (v) => (v >= 0.5 ? "MIX → DREAM" : "DREAM → MIX"),
  shimmer_path: (v) => (v >= 0.5 ? "SHIMMER → REVERB" : "REVERB → SHIMMER"),
  char_pos: (v) => (v >= 1.5 ? "CHARACTER LAST" : v >= 0.5 ? "CHARACTER MIDDLE" : "CHARACTER FIRST"),
  derez: percent,
  char_order: characterOrderText,
};

export function formatValue(id: string, scaled: number): string {
  const f = FORMATTERS[id];
  return f ? f(scaled) : String(scaled);
}
