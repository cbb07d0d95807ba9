// The SIGNAL FLOW pop-up's word dragging: three slots for the character
// stages, and where a dragged word lands.
import { CHARACTER_ORDERS, type Stage } from "../rack/characterOrder";

export const SLOT_CENTRES = [679.7, 751.7, 823.7] as const;
export const DRAG_START_PX = 4;
export const BOUNDARY_HYSTERESIS = 6;
export const DRAG_OVERHANG = 12;

export function clampWordX(x: number): number {
  return Math.min(SLOT_CENTRES[2] + DRAG_OVERHANG, Math.max(SLOT_CENTRES[0] - DRAG_OVERHANG, x));
}

// The position of a word at x that is now at `present`: it crosses the
// boundary between two slots only 6 units past the midpoint.
export function positionForWord(x: number, present: number): number {
  let position = present;
  for (let m = 0; m <= 2; m++) {
    const boundary = (SLOT_CENTRES[m] + SLOT_CENTRES[Math.min(m + 1, 2)]) / 2;
    if (m < present && x < boundary - BOUNDARY_HYSTERESIS) position = Math.min(position, m);
    if (m >= present && m < 2 && x > boundary + BOUNDARY_HYSTERESIS) position = Math.max(position, m + 1);
  }
  return position;
}

export function moveWord(chain: readonly Stage[], stage: Stage, to: number): Stage[] {
  const next = chain.filter((s) => s !== stage);
  next.splice(to, 0, stage);
  return next;
}

// The chain the char_order parameter selects.
export function chainFromParameter(normalised: number): Stage[] {
  return [...CHARACTER_ORDERS[Math.min(5, Math.max(0, Math.round(5 * normalised)))]];
}
