// How full a level meter is for a linear level: -60 dB to -12 dB fills the
// first 60 %, -12 dB to 0 dB the next 30 %, and 6 dB of headroom the rest.
export function levelToFill(level: number): number {
  if (!(level >= 0.000001)) return 0;
  const db = 20 * Math.log10(level);
  if (db <= -60) return 0;
  if (db <= -12) return ((db + 60) / 48) * 0.6;
  if (db <= 0) return 0.6 + ((db + 12) / 12) * 0.3;
  return Math.min(1, 0.9 + (db / 6) * 0.1);
}

// One animation frame of a meter: quick to rise, slower to fall. `frames`
// counts the 60 Hz frames since the last one, so a slower loop moves alike.
export function approachFill(shown: number, target: number, frames = 1): number {
  const rate = target > shown ? 0.5 : 0.2;
  return shown + (target - shown) * (frames === 1 ? rate : 1 - Math.pow(1 - rate, frames));
}

// The gain sliders put 0 dB (0.909) at three quarters of their travel.
export function gainForSliderPosition(s: number): number {
  return s <= 0.75 ? (0.909 * s) / 0.75 : 0.909 + (0.091 * (s - 0.75)) / 0.25;
}

export function sliderPositionForGain(p: number): number {
  return p <= 0.909 ? (p / 0.909) * 0.75 : 0.75 + ((p - 0.909) / 0.091) * 0.25;
}
