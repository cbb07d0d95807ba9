// The knob's drawing in a 100 x 100 box. Angles run clockwise from 12
// o'clock; the travel is -135 degrees (value 0) to +135 (value 1).
export const TRAVEL_DEG = 135;

export const angleOf = (value: number) => -TRAVEL_DEG + 2 * TRAVEL_DEG * Math.min(1, Math.max(0, value));

export function pointAt(angleDeg: number, radius: number): [number, number] {
  const a = (angleDeg * Math.PI) / 180;
  return [50 + radius * Math.sin(a), 50 - radius * Math.cos(a)];
}

// A clockwise arc from one angle to another.
export function arcPath(fromDeg: number, toDeg: number, radius: number): string {
  const [x0, y0] = pointAt(fromDeg, radius);
  const [x1, y1] = pointAt(toDeg, radius);
  const large = toDeg - fromDeg > 180 ? 1 : 0;
  return `M ${x0.toFixed(3)} ${y0.toFixed(3)} A ${radius} ${radius} 0 ${large} 1 ${x1.toFixed(3)} ${y1.toFixed(3)}`;
}

export type ArcKind = "normal" | "reverse" | "bipolar";

// The lit part of the ring, or nothing when there is too little to draw.
export function valueArc(value: number, kind: ArcKind): [number, number] | null {
  const angle = angleOf(value);
  switch (kind) {
    case "normal":
      return value > 0.005 ? [-TRAVEL_DEG, angle] : null;
    case "reverse":
      return value < 0.995 ? [angle, TRAVEL_DEG] : null;
    case "bipolar":
      if (Math.abs(value - 0.5) <= 0.005) return null;
      return value > 0.5 ? [0, angle] : [angle, 0];
  }
}

// Drag and wheel: how far one pointer pixel or one wheel notch moves a knob.
export const dragStep = (stageScale: number, fine: boolean) => 1 / ((fine ? 800 : 200) * stageScale);
export const wheelStep = (fine: boolean) => (fine ? 0.002 : 0.01);

export function wheelValue(value: number, deltaY: number, fine: boolean): number | null {
  const up = deltaY < 0;
  if ((value <= 0 && !up) || (value >= 1 && up) || deltaY === 0) return null;
  return Math.min(1, Math.max(0, value + (up ? 1 : -1) * wheelStep(fine)));
}
