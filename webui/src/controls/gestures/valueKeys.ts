// The keys every value control answers to, on its 0..1 travel: arrows by a
// step (Shift: a fine step), Page Up / Page Down by a coarse one, Home and
// End to the ends. Other keys are not the control's.
export const KEY_STEP = 0.01;
export const KEY_FINE_STEP = 0.001;
export const KEY_COARSE_STEP = 0.1;

export function valueForKey(value: number, key: string, shift: boolean): number | null {
  const step = shift ? KEY_FINE_STEP : KEY_STEP;
  const clamp = (v: number) => Math.min(1, Math.max(0, v));
  switch (key) {
    case "ArrowUp":
    case "ArrowRight":
      return clamp(value + step);
    case "ArrowDown":
    case "ArrowLeft":
      return clamp(value - step);
    case "PageUp":
      return clamp(value + KEY_COARSE_STEP);
    case "PageDown":
      return clamp(value - KEY_COARSE_STEP);
    case "Home":
      return 0;
    case "End":
      return 1;
    default:
      return null;
  }
}
