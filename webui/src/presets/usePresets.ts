import { useEffect, useMemo, useState } from "react";
import { addBackendEventListener, emitToBackend, initialNumber, initialStringList } from "../bridge/bridge";
import { buildPresetTree, displayOrder } from "./presetTree";

// The factory presets the editor published, and the one loaded: set by the
// page when the user loads one, and by every presetChanged from the editor.
export function usePresets() {
  const names = useMemo(() => initialStringList("presetNames"), []);
  const folders = useMemo(() => initialStringList("presetFolders"), []);
  const tree = useMemo(() => buildPresetTree(names, folders), [names, folders]);
  const order = useMemo(() => displayOrder(tree), [tree]);
  const [loaded, setLoaded] = useState(() => initialNumber("presetIndex", 0));

  useEffect(
    () =>
      addBackendEventListener("presetChanged", (payload) => {
        if (typeof payload === "number" && Number.isInteger(payload)) setLoaded(payload);
      }),
    [],
  );

  const load = (index: number) => {
    setLoaded(index);
    emitToBackend("loadPreset", index);
  };

  return { names, folders, tree, order, loaded, load };
}
