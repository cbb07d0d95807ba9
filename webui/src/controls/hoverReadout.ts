// The one page-wide readout of what the pointer is over: a label and a
// description, shown in the footer.
import { useSyncExternalStore } from "react";
import { DISPLAY_LABELS, PARAM_DESCRIPTIONS } from "../params/paramTables";

export interface Readout {
  label: string;
  description: string;
}

// A parameter's readout: its label (or the one given) and its description.
export function hoverFor(id: string, label?: string): Readout {
  return { label: label ?? DISPLAY_LABELS[id] ?? id.toUpperCase(), description: PARAM_DESCRIPTIONS[id] ?? "" };
}

let current: Readout | null = null;
const listeners = new Set<() => void>();

export function setHoverReadout(readout: Readout | null): void {
  if (readout === current || (readout && current && readout.label === current.label &&
      readout.description === current.description))
    return;
  current = readout;
  for (const l of [...listeners]) l();
}

// Clears the readout if it is still this one: a control that disappears
// under the pointer gets no leave event.
export function clearHoverReadoutIf(label: string): void {
  if (current !== null && current.label === label) setHoverReadout(null);
}

export function getHoverReadout(): Readout | null {
  return current;
}

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => {
    listeners.delete(l);
  };
};

export function useHoverReadout(): Readout | null {
  return useSyncExternalStore(subscribe, getHoverReadout);
}
