// The two couplings of the main panel, on normalised values. Each moves
// the other parameter from where both were when the drag began, by the same
// amount either the opposite way or the same way, and stops where either
// parameter would leave 0..1 (the moved one is then held back too).
export type Coupled = { moved: number; other: number };
export type CoupledMove = Coupled & { limited: boolean };

function coupledMove(snapshot: Coupled, moved: number, direction: 1 | -1): CoupledMove {
  const { moved: m0, other: o0 } = snapshot;
  const wanted = moved - m0;
  // Both m0 + d and o0 + direction * d must stay within 0..1.
  const otherLow = direction === 1 ? -o0 : o0 - 1;
  const otherHigh = direction === 1 ? 1 - o0 : o0;
  const d = Math.min(Math.min(1 - m0, otherHigh), Math.max(Math.max(-m0, otherLow), wanted));
  return { moved: m0 + d, other: o0 + direction * d, limited: d !== wanted };
}

// AUTO GAIN: the gains move in opposite directions, so their sum stays.
export const autoGain = (snapshot: Coupled, moved: number) => coupledMove(snapshot, moved, -1);

// ASCEND / DESCEND link: both move together.
export const linked = (snapshot: Coupled, moved: number) => coupledMove(snapshot, moved, 1);
