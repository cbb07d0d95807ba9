// Asks a parameter's control to act as if the user had done it there: open
// its readout's text field (Enter on the control, "Type a value" in its
// menu) or reset it (the menu), through the control's own path, so couplings
// such as AUTO GAIN follow.
import { useEffect, useRef } from "react";

export type ControlRequest = "edit" | "reset";

const listeners = new Map<string, Set<{ kind: ControlRequest; run: () => void }>>();

export function canRequest(id: string, kind: ControlRequest): boolean {
  return [...(listeners.get(id) ?? [])].some((l) => l.kind === kind);
}

// True when a control took the request.
export function requestControl(id: string, kind: ControlRequest): boolean {
  const taken = [...(listeners.get(id) ?? [])].filter((l) => l.kind === kind);
  taken.slice(0, 1).forEach((l) => l.run());
  return taken.length > 0;
}

export function useControlRequest(id: string | undefined, kind: ControlRequest, run: () => void): void {
  const latest = useRef(run);
  latest.current = run;
  useEffect(() => {
    if (id === undefined) return;
    const listener = { kind, run: () => latest.current() };
    let set = listeners.get(id);
    if (set === undefined) listeners.set(id, (set = new Set()));
    set.add(listener);
    return () => {
      set.delete(listener);
    };
  }, [id, kind]);
}
