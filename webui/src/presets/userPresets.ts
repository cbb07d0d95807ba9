// The user's own presets and the header's status as the editor sends them,
// read defensively (a payload of the wrong shape is an empty listing, never a
// crash), and merged with the factory presets into the one list the browser
// and the arrows use: the factory presets first, then the user's, in the
// folder "User".
export interface UserPreset {
  path: string; // "Sub/Name", "Name" at the user folder's top
  name: string;
  folder: string; // "Sub", "" at the top
  usable: boolean;
  notes: string; // what is odd or wrong with the file, "" for nothing
}

export interface UserListing {
  presets: UserPreset[];
  folders: string[];
  location: string;
  canShowFolder: boolean;
}

export interface PresetStatus {
  kind: "factory" | "user";
  index: number;
  path: string;
  name: string;
  modified: boolean;
  missing: boolean;
  problem: string;
  slot: "A" | "B";
  canUndo: boolean;
  canRedo: boolean;
  presetsSetMixAndGains: boolean;
}

export interface PresetResult {
  action: string;
  ok: boolean;
  message: string;
  path: string;
}

export const USER_FOLDER = "User";

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);
const text = (v: unknown) => (typeof v === "string" ? v : "");
const flag = (v: unknown) => v === true;

export const EMPTY_LISTING: UserListing = { presets: [], folders: [], location: "", canShowFolder: false };

export function parseUserListing(payload: unknown): UserListing {
  if (!isObject(payload)) return EMPTY_LISTING;
  const presets = Array.isArray(payload.presets)
    ? payload.presets.filter(isObject).flatMap((p): UserPreset[] => {
        const path = text(p.path);
        if (path === "") return [];
        return [
          {
            path,
            name: text(p.name) || path,
            folder: text(p.folder),
            usable: p.usable !== false,
            notes: text(p.notes),
          },
        ];
      })
    : [];
  const folders = Array.isArray(payload.folders) ? payload.folders.filter((f) => typeof f === "string") : [];
  return { presets, folders, location: text(payload.location), canShowFolder: flag(payload.canShowFolder) };
}

export function parseStatus(payload: unknown, fallbackIndex: number): PresetStatus {
  const p = isObject(payload) ? payload : {};
  const index = typeof p.index === "number" && Number.isInteger(p.index) ? p.index : fallbackIndex;
  return {
    kind: p.kind === "user" ? "user" : "factory",
    index,
    path: text(p.path),
    name: text(p.name),
    modified: flag(p.modified),
    missing: flag(p.missing),
    problem: text(p.problem),
    slot: p.slot === "B" ? "B" : "A",
    canUndo: flag(p.canUndo),
    canRedo: flag(p.canRedo),
    presetsSetMixAndGains: flag(p.presetsSetMixAndGains),
  };
}

export function parseResult(payload: unknown): PresetResult | undefined {
  if (!isObject(payload)) return undefined;
  return { action: text(payload.action), ok: flag(payload.ok), message: text(payload.message), path: text(payload.path) };
}

// The factory lists with the user presets after them: a user preset's index
// is the factory count plus its place in the listing.
export interface MergedPresets {
  names: string[];
  folders: string[];
  userFolders: string[]; // every user folder as the browser names it, empty ones too
  factoryCount: number;
}

export function userFolderPath(folder: string): string {
  return folder === "" ? USER_FOLDER : `${USER_FOLDER}/${folder}`;
}

export function mergePresets(names: readonly string[], folders: readonly string[], user: UserListing): MergedPresets {
  const factoryCount = names.length;
  return {
    names: [...names, ...user.presets.map((p) => p.name)],
    folders: [...folders.slice(0, factoryCount), ...user.presets.map((p) => userFolderPath(p.folder))],
    userFolders: [USER_FOLDER, ...user.folders.map(userFolderPath)],
    factoryCount,
  };
}

// The merged index of what is loaded; -1 for a user preset not in the listing
// (its file is gone).
export function loadedIndex(status: PresetStatus, user: UserListing, factoryCount: number): number {
  if (status.kind === "factory") return status.index;
  const at = user.presets.findIndex((p) => p.path === status.path);
  return at < 0 ? -1 : factoryCount + at;
}

// What the header shows: the preset's name, marked when the settings differ
// from what it loaded.
export function headerName(status: PresetStatus, factoryNames: readonly string[]): string {
  const name = status.name || (status.kind === "factory" ? factoryNames[status.index] : "") || "—";
  return status.modified ? `${name} *` : name;
}

// The folder a Save As offers: the loaded user preset's, or the top.
export function saveFolderFor(status: PresetStatus): string {
  if (status.kind !== "user") return "";
  const cut = status.path.lastIndexOf("/");
  return cut < 0 ? "" : status.path.slice(0, cut);
}
