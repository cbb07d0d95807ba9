import { describe, expect, it } from "vitest";
import {
  buildPresetTree,
  displayOrder,
  flattenFolders,
  listHeight,
  presetsIn,
  stepPreset,
  type FolderNode,
} from "../src/presets/presetTree";

describe("the preset tree", () => {
  const tree = buildPresetTree(["One", "Two", "Three"], ["", "Pads", "Pads/Soft"]);

  it("puts presets before folders, folders in the order presets name them", () => {
    expect(tree.map((n) => (n.kind === "preset" ? n.name : `[${n.name}]`))).toEqual(["One", "[Pads]"]);
    const pads = tree[1] as FolderNode;
    expect(pads.children.map((n) => (n.kind === "preset" ? n.name : `[${n.name}]`))).toEqual(["Two", "[Soft]"]);
    expect(flattenFolders(tree).map((f) => [f.path, f.depth])).toEqual([
      ["Pads", 0],
      ["Pads/Soft", 1],
    ]);
    expect(presetsIn(tree, "Pads").map((p) => p.name)).toEqual(["Two"]);
    expect(presetsIn(tree, "Pads/Soft").map((p) => p.name)).toEqual(["Three"]);
    expect(presetsIn(tree, "").map((p) => p.name)).toEqual(["One"]);
  });

  it("trims folder names and drops empty pieces", () => {
    const spaced = buildPresetTree(["A", "B", "C"], ["Pads / Soft", " Pads/Soft ", "Pads//Soft/"]);
    expect(flattenFolders(spaced).map((f) => f.path)).toEqual(["Pads", "Pads/Soft"]);
    expect(presetsIn(spaced, "Pads/Soft").map((p) => p.name)).toEqual(["A", "B", "C"]);
  });

  it("steps through the presets depth first and wraps round", () => {
    expect(displayOrder(tree)).toEqual([0, 1, 2]);
    expect(stepPreset(displayOrder(tree), 0, 1)).toBe(1);
    expect(stepPreset(displayOrder(tree), 1, 1)).toBe(2);
    expect(stepPreset(displayOrder(tree), 2, 1)).toBe(0);
    expect(stepPreset(displayOrder(tree), 0, -1)).toBe(2);
    expect(stepPreset(displayOrder(tree), 99, 1)).toBe(1); // an unknown index counts as the first
    expect(stepPreset([], 0, 1)).toBeUndefined();
  });

  it("orders a preset mentioned late before the folders of its list", () => {
    const late = buildPresetTree(["In", "Out"], ["Folder", ""]);
    expect(displayOrder(late)).toEqual([1, 0]);
  });

  it.each([
    [2, 1, 6],
    [30, 30, 18],
    [12, 0, 12],
    [23, 1, 18],
  ])("%s presets, %s of them in one folder, make a list %s rows high", (count, inFolder, rows) => {
    const names = Array.from({ length: count }, (_, i) => `P${i}`);
    const folders = names.map((_, i) => (i < inFolder ? "Folder" : ""));
    expect(listHeight(buildPresetTree(names, folders))).toBe(rows * 22 + 8);
  });
});
