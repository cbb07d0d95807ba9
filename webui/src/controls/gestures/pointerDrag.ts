import { useEffect, useMemo, useRef } from "react";

// Ends a pointer drag on every way the pointer can be lost, not only on
// release: cancel, a move with no button held, the window losing focus, the
// page being hidden. Returns a function that ends the drag early.
export function watchDragEnd(
  element: Element,
  pointerId: number,
  onMove: (e: PointerEvent) => void,
  onEnd: () => void,
): () => void {
  let active = true;
  const finish = () => {
    if (!active) return;
    active = false;
    for (const [target, type, listener] of listeners) target.removeEventListener(type, listener);
    onEnd();
  };
  const ofThisPointer = (e: Event) => (e as PointerEvent).pointerId === pointerId;
  const move = (e: Event) => {
    if (!ofThisPointer(e)) return;
    if ((e as PointerEvent).buttons === 0) return finish();
    onMove(e as PointerEvent);
  };
  const up = (e: Event) => {
    if (ofThisPointer(e)) finish();
  };
  const listeners: [EventTarget, string, (e: Event) => void][] = [
    [element, "pointermove", move],
    [element, "pointerup", up],
    [element, "pointercancel", up],
    [element, "lostpointercapture", up],
    [window, "blur", finish],
    [document, "visibilitychange", () => document.hidden && finish()],
  ];
  for (const [target, type, listener] of listeners) target.addEventListener(type, listener);
  return finish;
}

// Keeps a drag's pointer events coming to the element that started it. A
// pointer that is no longer active (or an event the page made itself) cannot
// be captured; the drag then goes on with the events the element gets.
export function capturePointer(element: Element, pointerId: number): void {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // not capturable: nothing to do
  }
}

export interface PointerDrag {
  // Starts a drag from a left-button press, unless one is already running.
  start(e: React.PointerEvent, handlers: { onMove: (e: PointerEvent) => void; onEnd: () => void }): boolean;
  isDragging(): boolean;
}

// One drag at a time for a component, ended when the component goes away.
export function usePointerDrag(): PointerDrag {
  const end = useRef<(() => void) | null>(null);
  useEffect(() => () => end.current?.(), []);
  return useMemo(
    () => ({
      start(e, handlers) {
        if (e.button !== 0 || end.current !== null) return false;
        capturePointer(e.currentTarget, e.pointerId);
        end.current = watchDragEnd(e.currentTarget, e.pointerId, handlers.onMove, () => {
          end.current = null;
          handlers.onEnd();
        });
        return true;
      },
      isDragging: () => end.current !== null,
    }),
    [],
  );
}
