// The character chain's six orders, indexed by the char_order choice, as the
// engine runs them: stage codes 0 drive, 1 dream, 2 derez.
export type Stage = 0 | 1 | 2;

export const STAGE_NAMES: Readonly<Record<Stage, string>> = { 0: "DRIVE", 1: "DREAM", 2: "DEREZ" };

export const CHARACTER_ORDERS: readonly (readonly [Stage, Stage, Stage])[] = [
  [0, 1, 2],
  [0, 2, 1],
  [1, 0, 2],
  [1, 2, 0],
  [2, 0, 1],
  [2, 1, 0],
];

// The row that runs this chain, or 0 when none does.
export function orderIndexOf(chain: readonly Stage[]): number {
  const i = CHARACTER_ORDERS.findIndex((row) => row.every((s, k) => s === chain[k]));
  return i < 0 ? 0 : i;
}
