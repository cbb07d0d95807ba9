// The two couplings of the main panel, on normalised values.

// AUTO GAIN: the input and output gains move in opposite directions from
// where they were when the drag began, so their sum stays the same; a move
// that would push either past its range stops there.
export function autoGain(
  snapshot: { moved: number; other: number },
  moved: number,
): { moved: number; other: number; limited: boolean } {
  const { moved: m0, other: o0 } = snapshot;
  const wanted = moved - m0;
  const d = Math.min(Math.min(1 - m0, o0), Math.max(Math.max(-m0, o0 - 1), wanted));
  return { moved: m0 + d, other: o0 - d, limited: d !== wanted };
}

// ASCEND / DESCEND link: both move by the same amount from where they were,
// stopping when either reaches an end.
export function linked(
  snapshot: { moved: number; other: number },
  moved: number,
): { moved: number; other: number; limited: boolean } {
  const { moved: m0, other: o0 } = snapshot;
  const wanted = moved - m0;
  const d = Math.min(Math.min(1 - m0, 1 - o0), Math.max(Math.max(-m0, -o0), wanted));
  return { moved: m0 + d, other: o0 + d, limited: d !== wanted };
}
