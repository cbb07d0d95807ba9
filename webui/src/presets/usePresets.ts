import { useEffect, useMemo, useState } from "react";
import {
  addBackendEventListener,
  emitToBackend,
  getInitialisationData,
  initialNumber,
  initialStringList,
} from "../bridge/bridge";
import { buildPresetTree, displayOrder } from "./presetTree";
import {
  loadedIndex,
  mergePresets,
  parseResult,
  parseStatus,
  parseUserListing,
  type PresetResult,
  type UserPreset,
} from "./userPresets";

// The presets the editor published (the factory ones, then the user's own
// from their folder), the one loaded and the header's status: set by every
// presetChanged, presetStatus and userPresets from the editor. The page never
// decides on its own what is loaded or changed; it asks and shows the answer.
export function usePresets() {
  const factoryNames = useMemo(() => initialStringList("presetNames"), []);
  const factoryFolders = useMemo(() => initialStringList("presetFolders"), []);
  const [user, setUser] = useState(() => parseUserListing(getInitialisationData("userPresets")));
  const [status, setStatus] = useState(() =>
    parseStatus(getInitialisationData("presetStatus"), initialNumber("presetIndex", 0)),
  );
  const [result, setResult] = useState<PresetResult | undefined>(undefined);

  const merged = useMemo(() => mergePresets(factoryNames, factoryFolders, user), [factoryNames, factoryFolders, user]);
  const tree = useMemo(
    () => buildPresetTree(merged.names, merged.folders, merged.userFolders),
    [merged],
  );
  const order = useMemo(() => displayOrder(tree), [tree]);
  const loaded = loadedIndex(status, user, merged.factoryCount);

  useEffect(() => {
    const stops = [
      addBackendEventListener("presetChanged", (payload) => {
        // An older editor, or a factory preset chosen in the host's menu.
        if (typeof payload === "number" && Number.isInteger(payload))
          setStatus((s) => (s.kind === "factory" && s.index === payload ? s : { ...s, kind: "factory", index: payload, path: "", name: "" }));
      }),
      addBackendEventListener("presetStatus", (payload) => setStatus((s) => parseStatus(payload, s.index))),
      addBackendEventListener("userPresets", (payload) => setUser(parseUserListing(payload))),
      addBackendEventListener("userPresetResult", (payload) => setResult(parseResult(payload))),
    ];
    return () => stops.forEach((stop) => stop?.());
  }, []);

  const userPresetAt = (index: number): UserPreset | undefined => user.presets[index - merged.factoryCount];

  const load = (index: number) => {
    setResult(undefined);
    if (index < merged.factoryCount) {
      setStatus((s) => ({ ...s, kind: "factory", index, path: "", name: "", modified: false, missing: false }));
      emitToBackend("loadPreset", index);
      return;
    }
    const preset = userPresetAt(index);
    if (preset !== undefined) emitToBackend("loadUserPreset", { path: preset.path });
  };

  return {
    names: merged.names,
    folders: merged.folders,
    factoryNames,
    factoryCount: merged.factoryCount,
    user,
    userPresetAt,
    tree,
    order,
    loaded,
    status,
    result,
    clearResult: () => setResult(undefined),
    load,
    // The browser reads the folder again each time it opens.
    refresh: () => emitToBackend("listUserPresets", {}),
    save: (name: string, folder: string, overwrite: boolean) =>
      emitToBackend("saveUserPreset", { name, folder, overwrite }),
    rename: (path: string, name: string) => emitToBackend("renameUserPreset", { path, name }),
    remove: (path: string) => emitToBackend("deleteUserPreset", { path }),
    showFolder: (folder: string) => emitToBackend("showUserPresetFolder", { folder }),
    setPresetsSetMixAndGains: (on: boolean) => emitToBackend("setPresetsSetMixAndGains", on),
  };
}

export type Presets = ReturnType<typeof usePresets>;
