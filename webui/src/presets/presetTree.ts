// The factory presets as the browser shows them: folders from the preset
// paths ("Pads / Soft" is the folder Soft inside Pads), in the order the
// presets first mention them; in every list the presets come before the
// folders.
export interface PresetNode {
  kind: "preset";
  index: number;
  name: string;
}

export interface FolderNode {
  kind: "folder";
  path: string;
  name: string;
  depth: number;
  children: TreeNode[];
}

export type TreeNode = PresetNode | FolderNode;

export function splitFolderPath(path: string): string[] {
  return path
    .split("/")
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0);
}

// `emptyFolders` are listed even with no preset in them (the user's folder
// before anything is saved into it), after the others.
export function buildPresetTree(
  names: readonly string[],
  folders: readonly string[],
  emptyFolders: readonly string[] = [],
): TreeNode[] {
  const root: TreeNode[] = [];
  const folderByPath = new Map<string, FolderNode>();

  const listFor = (folderPath: string) => {
    const pieces = splitFolderPath(folderPath);
    let list = root;
    pieces.forEach((piece, depth) => {
      const path = pieces.slice(0, depth + 1).join("/");
      let folder = folderByPath.get(path);
      if (folder === undefined) {
        folder = { kind: "folder", path, name: piece, depth, children: [] };
        folderByPath.set(path, folder);
        list.push(folder);
      }
      list = folder.children;
    });
    return list;
  };
  names.forEach((name, index) => listFor(folders[index] ?? "").push({ kind: "preset", index, name }));
  for (const folder of emptyFolders) listFor(folder);

  const order = (list: TreeNode[]): TreeNode[] => {
    const presets = list.filter((n): n is PresetNode => n.kind === "preset").sort((a, b) => a.index - b.index);
    const subfolders = list.filter((n): n is FolderNode => n.kind === "folder");
    for (const f of subfolders) f.children = order(f.children);
    return [...presets, ...subfolders];
  };
  return order(root);
}

// The preset indices met walking the tree depth first: what the arrows step
// through.
export function displayOrder(tree: readonly TreeNode[]): number[] {
  const out: number[] = [];
  const walk = (list: readonly TreeNode[]) => {
    for (const n of list) if (n.kind === "preset") out.push(n.index);
    for (const n of list) if (n.kind === "folder") walk(n.children);
  };
  walk(tree);
  return out;
}

export function stepPreset(order: readonly number[], loaded: number, direction: 1 | -1): number | undefined {
  const n = order.length;
  if (n === 0) return undefined;
  const p = Math.max(0, order.indexOf(loaded));
  return order[(p + direction + n) % n];
}

// Every folder, depth first: the rows of the categories column.
export function flattenFolders(tree: readonly TreeNode[]): FolderNode[] {
  const out: FolderNode[] = [];
  const walk = (list: readonly TreeNode[]) => {
    for (const n of list)
      if (n.kind === "folder") {
        out.push(n);
        walk(n.children);
      }
  };
  walk(tree);
  return out;
}

// The folder a preset sits in, or "" for one at the top level.
export function folderPathOf(folders: readonly string[], index: number): string {
  return splitFolderPath(folders[index] ?? "").join("/");
}

export const ROW_HEIGHT = 22;
export const LIST_END_SPACE = 8;

// Both columns are as tall as the longer of the two lists needs, between 6
// and 18 rows.
export function listHeight(tree: readonly TreeNode[]): number {
  const topLevel = tree.filter((n) => n.kind === "preset").length;
  const folders = flattenFolders(tree);
  const largestFolder = Math.max(0, ...folders.map((f) => f.children.filter((n) => n.kind === "preset").length));
  const rows = Math.min(18, Math.max(6, Math.max(topLevel + folders.length, largestFolder)));
  return rows * ROW_HEIGHT + LIST_END_SPACE;
}

// The presets listed directly in a folder ("" for the top level).
export function presetsIn(tree: readonly TreeNode[], path: string): PresetNode[] {
  if (path === "") return tree.filter((n): n is PresetNode => n.kind === "preset");
  const folder = flattenFolders(tree).find((f) => f.path === path);
  return folder ? folder.children.filter((n): n is PresetNode => n.kind === "preset") : [];
}
