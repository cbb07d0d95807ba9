// Lets the host learn which parameter is under the mouse: controls carry the
// parameter's host index as an attribute, and JUCE's updater reports the
// nearest one as the pointer moves.
import { ControlParameterIndexUpdater } from "juce-framework-frontend";
import { initialParamIndices, isNativeBridgeAvailable } from "./bridge";

export const CONTROL_PARAMETER_INDEX = "controlparameterindex";

let indices: Record<string, number> | undefined;

// The attribute for a control of this parameter, or nothing when the editor
// gave it no index.
export function parameterIndexAttribute(id: string): Record<string, number> {
  indices ??= initialParamIndices();
  const index = indices[id];
  return index === undefined ? {} : { [CONTROL_PARAMETER_INDEX]: index };
}

// What every control of a parameter carries: its host index, and the id the
// page's own handlers (the parameter's menu) find it by.
export function controlAttributes(id: string): Record<string, string | number> {
  return { ...parameterIndexAttribute(id), "data-param": id };
}

export function installControlParameterIndexUpdater(): () => void {
  if (!isNativeBridgeAvailable()) return () => {};
  const updater = new ControlParameterIndexUpdater(CONTROL_PARAMETER_INDEX);
  const onMove = (e: MouseEvent) => updater.handleMouseMove(e);
  window.addEventListener("mousemove", onMove);
  return () => window.removeEventListener("mousemove", onMove);
}
