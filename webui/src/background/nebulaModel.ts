// What drives the background's glow, frame by frame: band energies from the
// spectrum, smoothed bass and high levels, whirls on bass hits, and the
// derez amount. Kept apart from the drawing so it can be checked alone.
import type { Meters } from "../levels/metersFeed";

export const BANDS = 12;
export const BASE_FRAME_MS = 1000 / 60;
export const THROTTLED_FRAME_MS = 1000 / 30;

export const GRAPHICS = {
  dissipation: 0.983,
  injection: 1.5,
  hitThreshold: 0.32,
  hitRise: 0.08,
  pixelRatioCap: 1,
} as const;

// A level (0 to 1 and beyond) on a gentle log scale, 0 to 1.
export function compress(v: number): number {
  if (!(v > 0)) return 0;
  return Math.min(1, Math.max(0, Math.log10(10 * v + 1) / 2));
}

// A per-frame easing c, for a frame k base frames long.
export function smooth(c: number, k: number): number {
  return 1 - Math.pow(1 - c, k);
}

export function frameScale(elapsedMs: number | null): number {
  if (elapsedMs === null) return 1;
  return Math.min(3, Math.max(0.25, elapsedMs / BASE_FRAME_MS));
}

// What each band moves towards: the spectrum's mean over its twelfth, or,
// without a spectrum, the three band levels.
export function bandTargets(meters: Meters): number[] {
  const spectrum = meters.spectrum;
  if (spectrum !== undefined && spectrum.length >= BANDS) {
    const n = spectrum.length;
    return Array.from({ length: BANDS }, (_, b) => {
      const from = Math.floor((b * n) / BANDS);
      const to = Math.floor(((b + 1) * n) / BANDS);
      let sum = 0;
      for (let i = from; i < to; i++) sum += spectrum[i];
      return to > from ? sum / (to - from) : 0;
    });
  }
  const bass = compress(meters.bass);
  const mid = compress(meters.mid);
  const high = compress(meters.high);
  return Array.from({ length: BANDS }, (_, b) => (b < 4 ? bass : b < 8 ? mid : high));
}

export interface NebulaState {
  bands: number[];
  bass: number;
  high: number;
  previousBass: number;
  whirl: { x: number; y: number; strength: number };
  derez: number;
}

export function initialState(): NebulaState {
  return {
    bands: new Array<number>(BANDS).fill(0),
    bass: 0,
    high: 0,
    previousBass: 0,
    whirl: { x: 0.5, y: 0.5, strength: 0 },
    derez: 0,
  };
}

const ease = (from: number, to: number, rising: number, falling: number, k: number) =>
  from + (to - from) * smooth(to > from ? rising : falling, k);

// One frame: k base frames have passed; `random` draws in [0, 1).
export function step(state: NebulaState, meters: Meters, derezNormalised: number, k: number, random: () => number): NebulaState {
  const targets = bandTargets(meters);
  const bands = state.bands.map((band, i) => ease(band, targets[i], 0.18, 0.06, k));

  const B = compress(meters.bass);
  const H = compress(meters.high);
  const bass = ease(state.bass, B, 0.08, 0.04, k);
  const high = ease(state.high, H, 0.1, 0.04, k);

  const rise = Math.max(0, (B - state.previousBass) / Math.max(1, k));
  const whirl =
    rise > GRAPHICS.hitRise && B > GRAPHICS.hitThreshold
      ? { x: 0.15 + 0.7 * random(), y: 0.15 + 0.7 * random(), strength: 0.6 }
      : { ...state.whirl, strength: state.whirl.strength * Math.pow(0.94, k) };

  const derezTarget = Math.min(1, Math.max(0, derezNormalised));
  const derez = state.derez + (derezTarget - state.derez) * smooth(0.2, k);

  return { bands, bass, high, previousBass: B, whirl, derez };
}
