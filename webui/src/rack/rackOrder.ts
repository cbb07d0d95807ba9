// The order of the three sections on the card, which is the signal path:
// the shimmer before or after the reverb (shimmer_path), and the character
// chain first, in the middle or last (char_pos).
export type Section = "reverb" | "shimmer" | "character";

export const HOME_AXES: Readonly<Record<Section, number>> = { reverb: 276.1, shimmer: 500, character: 724.9 };
export const SLOT_AXES = [276.1, 500, 724.9] as const;

export function orderFromParameters(shimmerPathNormalised: number, charPosNormalised: number): Section[] {
  const order: Section[] = shimmerPathNormalised >= 0.5 ? ["shimmer", "reverb"] : ["reverb", "shimmer"];
  const at = Math.min(2, Math.max(0, Math.round(2 * charPosNormalised)));
  order.splice(at, 0, "character");
  return order;
}

export function rackRequestFor(order: readonly Section[]): { shimmerLoop: boolean; charPos: number } {
  const withoutCharacter = order.filter((s) => s !== "character");
  return { shimmerLoop: withoutCharacter[0] === "shimmer", charPos: order.indexOf("character") };
}

export const sameOrder = (a: readonly Section[], b: readonly Section[]) => a.every((s, i) => s === b[i]);

export const DRAG_THRESHOLD_PX = 6;
export const SLOT_HYSTERESIS = 16;
export const DRAG_OVERHANG = 30;

// Where a dragged section lands: the nearest slot, but only once it is
// clearly nearer than the slot it is in.
export function slotForAxis(axis: number, presentSlot: number): number {
  let nearest = presentSlot;
  let nearestDistance = Infinity;
  SLOT_AXES.forEach((slotAxis, i) => {
    const d = Math.abs(axis - slotAxis);
    if (d < nearestDistance) {
      nearest = i;
      nearestDistance = d;
    }
  });
  const presentDistance = Math.abs(axis - SLOT_AXES[presentSlot]);
  return nearestDistance < presentDistance - SLOT_HYSTERESIS ? nearest : presentSlot;
}

// The dragged axis stays within 30 units beyond the outer slots.
export function clampAxis(axis: number): number {
  return Math.min(SLOT_AXES[2] + DRAG_OVERHANG, Math.max(SLOT_AXES[0] - DRAG_OVERHANG, axis));
}

export function moveSection(order: readonly Section[], section: Section, toSlot: number): Section[] {
  const next = order.filter((s) => s !== section);
  next.splice(toSlot, 0, section);
  return next;
}
