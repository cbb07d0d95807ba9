import { describe, expect, it } from "vitest";
import { SLOT_CENTRES, chainFromParameter, clampWordX, moveWord, positionForWord } from "../src/advanced/signalFlow";
import { orderIndexOf, type Stage } from "../src/rack/characterOrder";

describe("dragging a stage word", () => {
  const boundary = (m: number) => (SLOT_CENTRES[m] + SLOT_CENTRES[m + 1]) / 2;

  it.each([
    [0, boundary(0) + 5, 0],
    [0, boundary(0) + 7, 1],
    [0, boundary(1) + 7, 2],
    [2, boundary(1) - 5, 2],
    [2, boundary(1) - 7, 1],
    [2, boundary(0) - 7, 0],
    [1, boundary(0) - 5, 1],
    [1, boundary(1) + 7, 2],
  ])("a word in slot %s at x %s lands in slot %s", (present, x, expected) => {
    expect(positionForWord(x, present)).toBe(expected);
  });

  it("gives DREAM DEREZ DRIVE, row 3, when DRIVE is dragged past the DREAM/DEREZ boundary", () => {
    let chain: Stage[] = chainFromParameter(0);
    expect(chain).toEqual([0, 1, 2]);
    for (let x = SLOT_CENTRES[0]; x <= boundary(1) + 8; x += 4) {
      const to = positionForWord(clampWordX(x), chain.indexOf(0));
      chain = moveWord(chain, 0, to);
    }
    expect(chain).toEqual([1, 2, 0]);
    expect(orderIndexOf(chain)).toBe(3);
    expect(orderIndexOf(chain) / 5).toBe(0.6);
  });

  it("keeps the word within 12 units of the outer slots", () => {
    expect(clampWordX(0)).toBe(SLOT_CENTRES[0] - 12);
    expect(clampWordX(2000)).toBe(SLOT_CENTRES[2] + 12);
  });

  it.each([
    [0, [0, 1, 2]],
    [0.6, [1, 2, 0]],
    [1, [2, 1, 0]],
    [0.49, [1, 0, 2]],
  ] as const)("char_order at %s shows %j", (normalised, chain) => {
    expect(chainFromParameter(normalised)).toEqual(chain);
  });
});
