import { useEffect, useRef, useState, type RefObject } from "react";
import { wheelValue } from "../knobGeometry";
import { setPageCursor } from "./pageCursor";
import { usePointerDrag } from "./pointerDrag";
import { valueForKey } from "./valueKeys";

export type ChangeSource = "drag" | "wheel" | "key";

export interface ValueGestureProps {
  // The control's position on its travel, 0..1.
  value: number;
  onChange: (value: number, source: ChangeSource) => void;
  onDragStart?: () => void;
  onDragEnd?: () => void;
  onLiveValue?: (value: number | null) => void;
  // A Ctrl-click that does not move: back to the default.
  onReset?: () => void;
  // Enter: type a value.
  onEdit?: () => void;
}

export interface GestureSetup {
  axis: "vertical" | "horizontal";
  // Screen pixels for the whole travel, for a plain or a fine (Shift) drag.
  pixelsPerTravel: (fine: boolean) => number;
  cursor: string;
}

// What every value control does with the pointer, the wheel and the keys.
// A drag is relative: it moves the value by the pointer's movement from
// wherever it was (a click never jumps it), a quarter as fast with Shift,
// and it starts the host's gesture only once the value moves.
export function useValueGestures(
  element: RefObject<HTMLElement | null>,
  props: ValueGestureProps,
  setup: GestureSetup,
) {
  const [dragValue, setDragValue] = useState<number | null>(null);
  const drag = usePointerDrag();
  const latest = useRef({ props, setup });
  latest.current = { props, setup };

  // Wheel events must be cancellable, which React's own listener is not.
  useEffect(() => {
    const el = element.current;
    if (el === null) return;
    const onWheel = (e: WheelEvent) => {
      if (e.ctrlKey) return; // the page's zoom guard has it
      e.preventDefault();
      const p = latest.current.props;
      const next = wheelValue(p.value, e.deltaY !== 0 ? e.deltaY : e.deltaX, e.shiftKey);
      if (next !== null) p.onChange(next, "wheel");
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [element]);

  const onPointerDown = (e: React.PointerEvent<HTMLElement>) => {
    const resetOnClick = e.ctrlKey && !e.metaKey;
    let lastX = e.clientX;
    let lastY = e.clientY;
    let current = latest.current.props.value;
    let moved = false;
    const started = drag.start(e, {
      onMove: (move) => {
        const { props: p, setup: s } = latest.current;
        const pixels = s.axis === "vertical" ? lastY - move.clientY : move.clientX - lastX;
        lastX = move.clientX;
        lastY = move.clientY;
        const next = Math.min(1, Math.max(0, current + pixels / s.pixelsPerTravel(move.shiftKey)));
        if (next === current) return;
        if (!moved) {
          moved = true;
          p.onDragStart?.();
        }
        current = next;
        setDragValue(next);
        p.onLiveValue?.(next);
        p.onChange(next, "drag");
      },
      onEnd: () => {
        const p = latest.current.props;
        setPageCursor(null);
        setDragValue(null);
        p.onLiveValue?.(null);
        if (moved) p.onDragEnd?.();
        else if (resetOnClick) p.onReset?.();
      },
    });
    if (started) setPageCursor(setup.cursor);
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLElement>) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const p = latest.current.props;
    if (e.key === "Enter" && p.onEdit) {
      e.preventDefault();
      p.onEdit();
      return;
    }
    const next = valueForKey(p.value, e.key, e.shiftKey);
    if (next === null) return;
    e.preventDefault();
    if (next !== p.value) p.onChange(next, "key");
  };

  return { dragValue, onPointerDown, onKeyDown, isDragging: drag.isDragging };
}
