import { useEffect, useRef, useState } from "react";
import { emitToBackend } from "../bridge/bridge";
import { param } from "../bridge/parameterHandles";

type Rule = (
  snapshot: { moved: number; other: number },
  moved: number,
) => { moved: number; other: number; limited: boolean };

export interface Coupling {
  on: boolean;
  toggle(): void;
  dragStarted(id: string): void;
  dragEnded(id: string): void;
  moved(id: string, value: number): void;
  changeOnce(id: string, apply: () => void): void;
}

// Two parameters that move together while the coupling is on. A drag of
// either takes a fresh snapshot of both and holds a host gesture open on
// the other, so the host records the pair as one movement.
export function useCoupling(options: {
  ids: [string, string];
  initiallyOn: boolean;
  request: string;
  rule: Rule;
}): Coupling {
  const { ids, rule } = options;
  const [on, setOn] = useState(options.initiallyOn);
  const snapshot = useRef<Record<string, number> | null>(null);
  const onRef = useRef(on);
  onRef.current = on;

  const takeSnapshot = () => {
    snapshot.current = { [ids[0]]: param(ids[0]).normalised(), [ids[1]]: param(ids[1]).normalised() };
  };
  const otherOf = (id: string) => (id === ids[0] ? ids[1] : ids[0]);

  useEffect(() => {
    if (options.initiallyOn) takeSnapshot();
    // Only at start: later snapshots come with each drag.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const moved = (id: string, value: number) => {
    if (!onRef.current) return;
    if (snapshot.current === null) takeSnapshot();
    const s = snapshot.current!;
    const result = rule({ moved: s[id], other: s[otherOf(id)] }, value);
    param(otherOf(id)).setNormalised(result.other);
    if (result.limited) param(id).setNormalised(result.moved);
  };

  return {
    on,
    toggle() {
      const next = !onRef.current;
      onRef.current = next;
      setOn(next);
      emitToBackend(options.request, next);
      snapshot.current = null;
      if (next) takeSnapshot();
    },
    dragStarted(id) {
      if (!onRef.current) return;
      takeSnapshot();
      param(otherOf(id)).dragStart();
    },
    dragEnded(id) {
      if (!onRef.current) return;
      param(otherOf(id)).dragEnd();
    },
    moved,
    // A change outside a drag (a reset, a typed value, a wheel step) moves
    // the pair from where both were just before it.
    changeOnce(id, apply) {
      if (!onRef.current) return apply();
      takeSnapshot();
      const other = param(otherOf(id));
      other.dragStart();
      apply();
      moved(id, param(id).normalised());
      other.dragEnd();
    },
  };
}
